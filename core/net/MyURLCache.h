// MyURLCache: a URL response cache that keeps JPEG pictures loaded by web pages in files of
// their own under Library/Caches/WebViewImage, one per address, named by the lower-case hex
// MD5 of the address, so a picture is loaded from the network once. Every other response
// goes to the platform's ordinary cache. It keeps no state in memory: each question is
// answered from the file system. Nothing installs it yet. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/kits/URLCache.h"

class MyURLCache : public platform::URLCache {
  public:
    static std::shared_ptr<MyURLCache> sharedCache();

    std::shared_ptr<platform::CachedURLResponse> cachedResponseForRequest(
        const platform::URLRequest& request) override;
    void storeCachedResponse(const platform::CachedURLResponse& response,
                             const platform::URLRequest& request) override;

    bool hasDataForURL(const std::string& url) const;
    // The picture file's bytes; none when there is no file.
    std::optional<platform::Bytes> dataForURL(const std::string& url) const;
    // Writes the picture file (creating the folder); a failed write is silent.
    void storeData(const platform::Bytes& data, const std::string& url);

    // The folder and the file of an address.
    static std::string folder();
    static std::string pathForURL(const std::string& url);
    // Whether the address ends with ".jpg" exactly (lower case, at the very end).
    static bool isPictureURL(const std::string& url);
};
