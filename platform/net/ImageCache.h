// ImageCache: where the image loader keeps pictures it has loaded. In memory: decoded
// pictures by address, least recently used first out once their pixels pass a byte limit
// (main thread). On disk: the bytes as received, one file per address under the app's Caches
// folder, named by the SHA-1 of the address (the static helpers: take the path on the main
// thread, read and write it on any).
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/render/Image.h"

namespace platform {

class ImageCache {
  public:
    static constexpr size_t kDefaultMemoryLimit = 32u << 20;

    explicit ImageCache(size_t limitBytes = kDefaultMemoryLimit) : limit_(limitBytes) {}

    // The picture of an address, now the most recently used; null when not held.
    ImagePtr find(const std::string& url);
    // Keeps a picture, then drops the least recently used ones until the total fits the
    // limit. A picture bigger than the whole limit is not kept.
    void insert(const std::string& url, ImagePtr image);
    void remove(const std::string& url);
    void clear();

    void setLimit(size_t bytes);
    size_t limit() const { return limit_; }
    size_t bytes() const { return bytes_; }
    size_t count() const { return index_.size(); }
    // What a picture costs in memory: its pixels.
    static size_t costOf(const Image& image);

    // The disk side.
    static std::string diskDirectory();  // <Caches>/ImageCache
    static std::string diskPath(const std::string& url);
    [[nodiscard]] static Result<Bytes> readFile(const std::string& path);
    // Creates the folder when needed; readers see the old file or the whole new one (not
    // flushed to disk: a cache).
    [[nodiscard]] static Status writeFile(const std::string& path, std::string_view bytes);
    static void clearDisk();

  private:
    void trimTo(size_t bytes);

    using Entry = std::pair<std::string, ImagePtr>;
    size_t limit_;
    size_t bytes_ = 0;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace platform
