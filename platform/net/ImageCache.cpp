/*
 * Keeps decoded images in memory in least-recently-used order and, through static helpers, raw
 * files on disk. index_ maps a URL to its node in order_, and bytes_ is the sum of their costs, so
 * the three must change together. The disk helpers use none of this state.
 */
#include "platform/net/ImageCache.h"

#include <filesystem>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

namespace platform {

ImagePtr ImageCache::find(const std::string& url) {
    auto it = index_.find(url);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without invalidating its iterator, so index_ needs no update.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

void ImageCache::insert(const std::string& url, ImagePtr image) {
    // The old entry goes even when the new image is null or too big, so no outdated picture stays
    // under this URL.
    remove(url);
    if (!image) return;
    const size_t cost = costOf(*image);
    if (cost > limit_) return;
    // cost is at most limit_ here, so the subtraction cannot wrap. With a limit of 100, 90 held
    // and a cost of 30, entries go until at most 70 remain.
    trimTo(limit_ - cost);
    order_.emplace_front(url, std::move(image));
    index_[url] = order_.begin();
    bytes_ += cost;
}

void ImageCache::remove(const std::string& url) {
    auto it = index_.find(url);
    if (it == index_.end()) return;
    bytes_ -= costOf(*it->second->second);
    // trimTo() passes a reference to the string inside this node, so url must not be read after
    // this erase; index_ is erased by iterator for that reason.
    order_.erase(it->second);
    index_.erase(it);
}

void ImageCache::clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

void ImageCache::setLimit(size_t bytes) {
    limit_ = bytes;
    trimTo(limit_);
}

size_t ImageCache::costOf(const Image& image) {
    return size_t(image.pixelWidth()) * size_t(image.pixelHeight()) * 4;
}

void ImageCache::trimTo(size_t bytes) {
    while (bytes_ > bytes && !order_.empty()) remove(order_.back().first);
}

std::string ImageCache::diskDirectory() {
    return Paths::join(Paths::caches(), "ImageCache");
}

std::string ImageCache::diskPath(const std::string& url) {
    return Paths::join(diskDirectory(), Crypto::sha1Hex(url));
}

Result<Bytes> ImageCache::readFile(const std::string& path) {
    return Files::readFile(path);
}

Status ImageCache::writeFile(const std::string& path, std::string_view bytes) {
    // A cache file is not worth a flush to disk: a torn one fails to decode and is fetched
    // again. Written beside its place and renamed, so readers never see half of it.
    std::error_code ec;
    const std::filesystem::path target(path);
    Files::createDirectories(target.parent_path().string());
    const std::filesystem::path part = target.string() + ".part";
    {
        std::FILE* out = Files::openForWriting(part.string());
        const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out && std::fclose(out) != 0) return Status::Error("cannot write " + part.string());
        if (!written) return Status::Error("cannot write " + part.string());
    }
    std::filesystem::rename(part, target, ec);
    if (ec) return Status::Error("cannot write " + path + ": " + ec.message());
    return Status::OK();
}

void ImageCache::clearDisk() {
    Files::removeAll(diskDirectory());
}

}  // namespace platform
