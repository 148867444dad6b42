/*
 * Routes each response by its request's address: both overrides ask isPictureURL first, then use
 * the picture's own file or hand over to the base class. Storing and reading derive the path
 * through the same pathForURL, so a picture is found again only under the identical address
 * string. A picture address whose file can't be opened still gets the base class's lookup.
 */
#include "core/net/MyURLCache.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

std::shared_ptr<MyURLCache> MyURLCache::sharedCache() {
    static std::shared_ptr<MyURLCache> cache = std::make_shared<MyURLCache>();
    return cache;
}

std::string MyURLCache::folder() {
    return platform::Paths::join(platform::Paths::caches(), "WebViewImage");
}

std::string MyURLCache::pathForURL(const std::string& url) {
    return platform::Paths::join(folder(), platform::Crypto::md5Hex(url));
}

bool MyURLCache::isPictureURL(const std::string& url) {
    static const std::string kSuffix = ".jpg";
    // The length is tested first because the subtraction is unsigned: for "a" it would wrap, and
    // compare would throw std::out_of_range.
    return url.size() >= kSuffix.size() &&
           url.compare(url.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

bool MyURLCache::hasDataForURL(const std::string& url) const {
    // With an error code passed, a failed file lookup gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(pathForURL(url), ec);
}

std::optional<platform::Bytes> MyURLCache::dataForURL(const std::string& url) const {
    std::ifstream in(pathForURL(url), std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an engaged optional holding no bytes, so it still counts as a hit.
    return platform::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MyURLCache::storeData(const platform::Bytes& data, const std::string& url) {
    platform::Files::createDirectories(folder());
    if (std::FILE* out = platform::Files::openForWriting(pathForURL(url))) {
        (void)std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);
    }
}

std::shared_ptr<platform::CachedURLResponse> MyURLCache::cachedResponseForRequest(
    const platform::URLRequest& request) {
    if (isPictureURL(request.url)) {
        if (auto data = dataForURL(request.url)) {
            auto response = std::make_shared<platform::CachedURLResponse>();
            response->url = request.url;
            response->mimeType = "image/jpg";
            // Taken before the move below, which may leave the source bytes empty.
            response->expectedContentLength = static_cast<long long>(data->size());
            response->data = std::move(*data);
            return response;
        }
    }
    return platform::URLCache::cachedResponseForRequest(request);
}

void MyURLCache::storeCachedResponse(const platform::CachedURLResponse& response,
                                     const platform::URLRequest& request) {
    if (isPictureURL(request.url)) {
        // Only the body is kept; the type and length are rebuilt when the picture is read.
        storeData(response.data, request.url);
        return;
    }
    platform::URLCache::storeCachedResponse(response, request);
}
