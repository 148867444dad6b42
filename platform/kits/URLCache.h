// URLCache: the stand-in of the platform's shared URL response cache: responses kept in
// memory by address, with a capacity in bytes (oldest dropped first). Subclasses (the app's
// picture cache) override the two operations. Main thread.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

struct URLRequest {
    std::string url;
};

struct CachedURLResponse {
    std::string url;
    std::string mimeType;
    long long expectedContentLength = -1;
    std::string textEncodingName;
    Bytes data;
};

class URLCache {
  public:
    explicit URLCache(size_t memoryCapacity = 4 * 1024 * 1024) : capacity_(memoryCapacity) {}
    virtual ~URLCache() = default;

    virtual std::shared_ptr<CachedURLResponse> cachedResponseForRequest(const URLRequest& r);
    virtual void storeCachedResponse(const CachedURLResponse& response, const URLRequest& r);
    size_t currentMemoryUsage() const { return usage_; }

  private:
    size_t capacity_;
    size_t usage_ = 0;
    std::list<std::string> order_;
    std::map<std::string, std::shared_ptr<CachedURLResponse>> entries_;
};

}  // namespace platform
