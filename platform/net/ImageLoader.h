// ImageLoader: the image downloader and cache that image views and buttons set their pictures
// from addresses with (ImageView::setImageWithURL, Button::setImageWithURL). One request per
// address however many callers wait for it; the bytes are fetched on the HTTP client
// (redirections followed), read from the disk cache and decoded on a worker thread, and every
// completion runs on the run loop. Decoded pictures stay in a memory cache with a byte limit;
// the bytes stay on disk under Caches. Only http and https addresses load; a failed address is
// not asked for again until a while has passed on the loop's clock (no retry storm from reused
// table cells). A picture the app sent itself can be put in both caches under the address the
// server named it by (replace). Main thread. ImageLoader::shared() belongs to the current main
// loop and goes away with it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Image.h"

namespace platform {

// Options of one load (bits).
enum ImageLoadOption : unsigned {
    ImageLoadRetryFailed = 1u << 0,  // ask again for an address that failed lately
};

// The caller's side of one load: destroying it or cancel() means the completion never runs.
// The download goes on while someone else waits for the same address.
class ImageLoadHandle {
  public:
    ImageLoadHandle() = default;
    ~ImageLoadHandle() { cancel(); }
    ImageLoadHandle(ImageLoadHandle&& other) noexcept = default;
    ImageLoadHandle& operator=(ImageLoadHandle&& other) noexcept;
    ImageLoadHandle(const ImageLoadHandle&) = delete;
    ImageLoadHandle& operator=(const ImageLoadHandle&) = delete;

    void cancel();
    // True until the completion has run or the load was cancelled.
    bool isLoading() const;

    struct Waiter;

  private:
    friend class ImageLoader;
    explicit ImageLoadHandle(std::shared_ptr<Waiter> w) : waiter_(std::move(w)) {}
    std::shared_ptr<Waiter> waiter_;
};

class ImageLoader {
  public:
    // The picture, or null when the address could not be loaded as one.
    using Completion = std::function<void(const ImagePtr& image)>;

    static constexpr size_t kDefaultMaxBytes = 16u << 20;

    // The loader of the current main loop (made on first use; destroyed with that loop).
    static ImageLoader& shared();

    explicit ImageLoader(RunLoop& loop = RunLoop::main());
    ~ImageLoader();  // before its loop; pending completions never run
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Starts loading an address, or joins the load already under way. The completion runs
    // once on the loop, never inside this call (also for a picture held in memory).
    [[nodiscard]] ImageLoadHandle load(const std::string& url, Completion completion,
                                       unsigned options = 0);
    // The picture of an address when the memory cache holds it.
    ImagePtr cachedImage(const std::string& url);
    // From now on the address's picture is these bytes, in place of whatever either cache held
    // for it: for a picture the app itself sent and the server has just named, so that an
    // earlier picture once kept under the same name does not show instead. Loads of the
    // address under way, or started before the bytes are decoded, get the new picture. Bytes
    // that are no picture only clear the address from the caches (it is fetched again).
    void replace(const std::string& url, std::string bytes);
    // Whether an address is one the loader fetches (http or https, any case).
    static bool isLoadable(const std::string& url);
    // The address without its query and fragment, for the log (they may carry tokens).
    static std::string redacted(const std::string& url);

    void setMemoryLimit(size_t bytes);
    size_t memoryLimit() const;
    size_t memoryUsage() const;
    void clearMemory();
    // Removes the disk cache's files (the ones of loads under way are still written).
    void clearDisk();

    // Settings: the longest body, the time-out of a request, and how long a failed address
    // is answered with a failure without asking the server again.
    void setMaxBytes(size_t bytes);
    void setTimeout(Duration timeout);
    void setFailureInterval(Duration interval);

    // Addresses being loaded now.
    size_t loadsInFlight() const;
    // Whether anything is still under way: loads, decoding, completions to deliver.
    bool isBusy() const;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
