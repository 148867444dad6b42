// FileManager's picture cache by address.
#include <cctype>
#include <memory>
#include <set>

#include "core/store/FileManager.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Image.h"

namespace {

constexpr size_t kLargestPicture = 16 * 1024 * 1024;
constexpr auto kTimeout = std::chrono::seconds(15);

// The downloads of the current main loop; they end with the loop.
struct Downloads {
    explicit Downloads(platform::RunLoop& loop) : client(loop) {}
    platform::HttpClient client;
    std::set<std::string> paths;  // files being fetched
};

// Only the address of this constant matters: it identifies the attachment on the run loop, and its
// value is never read.
const char downloadsKey = 0;

Downloads& downloads() {
    platform::RunLoop& loop = platform::RunLoop::main();
    return loop.attachment<Downloads>(&downloadsKey,
                                      [&loop] { return std::make_shared<Downloads>(loop); });
}

bool isWebAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

void downloadFailed(const std::string& url) {
    platform::logf("Download cache image failed with url:%s ", url.c_str());
}

}  // namespace

std::string FileManager::cacheImageWithUrl(const std::string& url) {
    const std::string folder = platform::Paths::join(platform::Paths::caches(), "CACHE_IMAGE");
    platform::Files::createDirectories(folder);
    const std::string path = platform::Paths::join(folder, platform::Crypto::md5Hex(url));
    if (platform::Files::exists(path)) return path;
    if (!isWebAddress(url)) {
        downloadFailed(url);
        return path;
    }
    Downloads& d = downloads();
    // The set keeps a second call for the same address from starting another fetch while the first
    // is under way.
    if (!d.paths.insert(path).second) return path;  // already being fetched

    platform::HttpRequest request;
    request.url = url;
    request.timeout = kTimeout;
    request.maxBodyBytes = kLargestPicture;
    request.followRedirects = true;
    // The callback runs after this function has returned, so it holds its own copies of the
    // address and path.
    d.client.send(std::move(request), [url, path](platform::Result<platform::HttpResponse> result) {
        // Erased before any of the returns below, so that a later call can try again after a
        // failure.
        downloads().paths.erase(path);
        platform::ImagePtr picture;
        if (result.isOk() && result.value().status >= 200 && result.value().status < 300) {
            const std::string& body = result.value().body;
            picture = platform::Image::fromData(reinterpret_cast<const uint8_t*>(body.data()),
                                                body.size());
        }
        // Null stands for a failed request, a status outside 200 to 299, or a body that does not
        // decode.
        if (!picture) {
            downloadFailed(url);
            return;
        }
        // The existence test in cacheImageWithUrl takes whatever file lies at the path as a
        // finished picture, so it must appear there whole or not at all.
        const std::vector<uint8_t> png = picture->encodePng();
        if (png.empty() ||
            platform::Files::writeAtomically(path, platform::Bytes(png.begin(), png.end()))
                .isError()) {
            platform::logf("Write file failed with path:%s ", path.c_str());
        }
    });
    return path;
}

size_t FileManager::imageDownloadsInFlight() {
    // Looks the attachment up without going through downloads(), so that merely asking for the
    // count does not create an HTTP client.
    auto d = platform::RunLoop::main().attached(&downloadsKey);
    return d ? static_cast<Downloads*>(d.get())->client.inFlight() : 0;
}

void FileManager::resetImageDownloadsForTesting() {
    // The set of paths goes together with the client, so no path stays marked as being fetched.
    platform::RunLoop::main().attach(&downloadsKey, nullptr);
}
