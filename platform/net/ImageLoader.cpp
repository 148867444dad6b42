/*
 * Loads pictures by URL, with one Job shared by all callers who wait for the same one. load()
 * answers from memory when it can; otherwise the worker tries the disk file, HttpClient fetches
 * the address, and the worker decodes and stores the body before finish() runs the completions.
 * Impl's maps are used on the loop's thread alone, and closures hold Impl weakly, so results that
 * come after the loader is gone are dropped. replace() marks its URL in replacing, which makes
 * older answers step aside.
 */
#include "platform/net/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/net/BackgroundQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageCache.h"

namespace platform {

// Owned jointly by the caller's handle and by the job or posted delivery that will answer it, so
// either may go first. The reference to the loader is weak because a handle can outlive it.
struct ImageLoadHandle::Waiter {
    std::string url;
    ImageLoader::Completion completion;  // empty once it has run or was cancelled
    std::weak_ptr<ImageLoader::Impl> loader;
};

// One address being loaded: read from disk, then fetched, then decoded.
struct ImageLoader::Impl : std::enable_shared_from_this<ImageLoader::Impl> {
    using Waiter = ImageLoadHandle::Waiter;
    // A job may have no waiters, for example after a cancel during the disk read or while
    // replace() works. A load() of the same URL then joins it instead of starting another.
    struct Job {
        std::vector<std::shared_ptr<Waiter>> waiters;
        uint64_t exchange = 0;  // the HTTP exchange while fetching
    };

    explicit Impl(RunLoop& l) : loop(l), http(l), worker(l) {}

    RunLoop& loop;
    HttpClient http;
    BackgroundQueue worker;
    ImageCache memory;
    std::map<std::string, Job> jobs;
    // Until the stored time, load() answers null for the address without trying it again, unless
    // ImageLoadRetryFailed is given.
    std::map<std::string, MonoTime> failedUntil;
    // Addresses whose bytes replace() is decoding and writing: what the disk or the server
    // answers for them meanwhile is the old picture, and is let go.
    std::map<std::string, int> replacing;
    size_t maxBytes = kDefaultMaxBytes;
    Duration timeout = std::chrono::seconds(30);
    Duration failureInterval = std::chrono::minutes(5);
    size_t deliveries = 0;  // completions posted and not run yet

    // Used for answers load() already has. Posting them means that the completion runs after the
    // caller has received the handle, and can still be cancelled.
    void deliverLater(std::shared_ptr<Waiter> waiter, ImagePtr image) {
        ++deliveries;
        std::weak_ptr<Impl> weak = weak_from_this();
        loop.post([weak, waiter = std::move(waiter), image = std::move(image)] {
            auto self = weak.lock();
            if (!self) return;
            --self->deliveries;
            run(*waiter, image);
        });
    }

    static void run(Waiter& waiter, const ImagePtr& image) {
        if (!waiter.completion) return;  // cancelled
        // Emptied before the call, so inside the completion the handle already reports that it is
        // not loading and a cancel() does nothing. The explicit nullptr is needed because a
        // moved-from std::function has no specified state.
        Completion completion = std::move(waiter.completion);
        waiter.completion = nullptr;
        completion(image);
    }

    bool recentlyFailed(const std::string& url) {
        auto it = failedUntil.find(url);
        if (it == failedUntil.end()) return false;
        // With the five-minute interval, a load 4:59 after the failure is refused; at 5:00 the
        // entry is dropped and the address is tried again.
        if (loop.clock().now() < it->second) return true;
        failedUntil.erase(it);
        return false;
    }

    void startDisk(const std::string& url) {
        std::weak_ptr<Impl> weak = weak_from_this();
        const std::string path = ImageCache::diskPath(url);
        worker.submit([weak, url, path]() -> std::function<void()> {
            ImagePtr image;
            // A missing file and one that does not decode both leave image null, which sends
            // diskDone() on to the network.
            if (auto bytes = ImageCache::readFile(path); bytes.isOk())
                image = Image::fromData(bytes.value());
            return [weak, url, image] {
                if (auto self = weak.lock()) self->diskDone(url, image);
            };
        });
    }

    void diskDone(const std::string& url, const ImagePtr& image) {
        // The job is left in place on purpose: the closure posted by replace() will end it.
        if (replacing.count(url)) return;
        auto it = jobs.find(url);
        if (it == jobs.end()) return;
        // Finished even when nobody waits any more, so the decoded picture still gets into memory.
        if (image) {
            finish(url, image);
        } else if (it->second.waiters.empty()) {
            jobs.erase(it);  // nobody wants it any more
        } else {
            startFetch(url);
        }
    }

    void startFetch(const std::string& url) {
        HttpRequest request;
        request.url = url;
        request.timeout = timeout;
        request.maxBodyBytes = maxBytes;
        request.followRedirects = true;
        std::weak_ptr<Impl> weak = weak_from_this();
        // Both callers have just found the job, so jobs[url] does not create one. The completion
        // cannot run before the id is stored, because send() does not call it directly.
        jobs[url].exchange = http.send(std::move(request), [weak, url](Result<HttpResponse> r) {
            if (auto self = weak.lock()) self->fetched(url, std::move(r));
        });
    }

    void fetched(const std::string& url, Result<HttpResponse> result) {
        if (replacing.count(url)) return;
        auto it = jobs.find(url);
        if (it == jobs.end()) return;
        // The exchange is over, so a drop() during decoding must not try to cancel it; the job
        // then runs on and its picture is kept.
        it->second.exchange = 0;
        if (result.isError()) {
            // A cancellation says nothing about the address, so it does not start the failure
            // interval.
            if (result.error().code() == HttpClient::kErrorCancelled) {
                jobs.erase(it);  // every waiter went away
            } else {
                fail(url, result.error().message());
            }
            return;
        }
        // HttpClient hands over any completed reply as a success, so the status has to be checked
        // here.
        if (result.value().status != 200) {
            fail(url, "HTTP status " + std::to_string(result.value().status));
            return;
        }
        auto body = std::make_shared<std::string>(std::move(result.value().body));
        std::weak_ptr<Impl> weak = weak_from_this();
        const std::string path = ImageCache::diskPath(url);
        worker.submit([weak, url, path, body]() -> std::function<void()> {
            ImagePtr image =
                Image::fromData(reinterpret_cast<const uint8_t*>(body->data()), body->size());
            // Kept on disk only when it is a picture; a failed write only costs a refetch.
            if (image) ImageCache::writeFile(path, *body).ignore();
            return [weak, url, image] {
                auto self = weak.lock();
                // Checked again because replace() may have been called during the decoding. Its
                // own job runs later on the same worker, so its file is also written after this
                // one.
                if (!self || self->replacing.count(url)) return;
                if (image) {
                    self->finish(url, image);
                } else {
                    self->fail(url, "not a picture");
                }
            };
        });
    }

    void fail(const std::string& url, const std::string& reason) {
        // Recorded before the completions run, so a load() made from one of them is answered with
        // null instead of starting another fetch at once.
        failedUntil[url] = loop.clock().now() + failureInterval;
        log("image: cannot load " + redacted(url) + ": " + reason);
        finish(url, nullptr);
    }

    // Ends the job: keeps the picture and runs every completion still wanted.
    void finish(const std::string& url, const ImagePtr& image) {
        auto it = jobs.find(url);
        if (it == jobs.end()) return;
        // The waiters are taken and the job is erased before any completion runs, because a
        // completion may call load() for the same URL and change jobs.
        std::vector<std::shared_ptr<Waiter>> waiters = std::move(it->second.waiters);
        jobs.erase(it);
        if (image) {
            memory.insert(url, image);
            failedUntil.erase(url);
        }
        // If one completion cancels a later waiter, run() finds that waiter empty and skips it.
        for (auto& w : waiters) run(*w, image);
    }

    // Without an exchange under way, the job goes on even with no waiters left. With one,
    // http.cancel() runs fetched() before it returns, which erases the job, so it and list must
    // not be used afterwards.
    void drop(const Waiter& waiter) {
        auto it = jobs.find(waiter.url);
        if (it == jobs.end()) return;
        auto& list = it->second.waiters;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& w) { return w.get() == &waiter; }),
                   list.end());
        // While fetching, the last caller's going away ends the exchange (its completion
        // erases the job).
        if (list.empty() && it->second.exchange != 0) http.cancel(it->second.exchange);
    }
};

ImageLoadHandle& ImageLoadHandle::operator=(ImageLoadHandle&& other) noexcept {
    if (this != &other) {
        // Ends the load this handle followed so far; otherwise it would go on with no handle to
        // cancel it.
        cancel();
        waiter_ = std::move(other.waiter_);
    }
    return *this;
}

void ImageLoadHandle::cancel() {
    std::shared_ptr<Waiter> w = std::move(waiter_);
    if (!w || !w->completion) return;
    // Emptying the completion also stops a delivery that is already posted, which drop() cannot
    // find because it belongs to no job.
    w->completion = nullptr;
    if (auto loader = w->loader.lock()) loader->drop(*w);
}

bool ImageLoadHandle::isLoading() const {
    return waiter_ && waiter_->completion;
}

namespace {

// Only text is lowered, so prefix must be given in lower case. The cast is needed because
// std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

ImageLoader& ImageLoader::shared() {
    // The address of this variable, not its value, identifies the loader among the loop's
    // attachments.
    static const char key = 0;
    RunLoop& loop = RunLoop::main();
    return loop.attachment<ImageLoader>(&key,
                                        [&loop] { return std::make_shared<ImageLoader>(loop); });
}

ImageLoader::ImageLoader(RunLoop& loop) : impl_(std::make_shared<Impl>(loop)) {}

ImageLoader::~ImageLoader() = default;

ImageLoadHandle ImageLoader::load(const std::string& url, Completion completion, unsigned options) {
    auto waiter = std::make_shared<ImageLoadHandle::Waiter>();
    waiter->url = url;
    waiter->completion = std::move(completion);
    waiter->loader = impl_;
    Impl& impl = *impl_;
    // The order matters: a held picture or a running job is used before past failures are asked
    // about, so ImageLoadRetryFailed makes a difference only when neither exists.
    if (!isLoadable(url)) {
        impl.deliverLater(waiter, nullptr);
    } else if (ImagePtr held = impl.memory.find(url)) {
        impl.deliverLater(waiter, held);
    } else if (auto job = impl.jobs.find(url); job != impl.jobs.end()) {
        job->second.waiters.push_back(waiter);
    } else if (!(options & ImageLoadRetryFailed) && impl.recentlyFailed(url)) {
        impl.deliverLater(waiter, nullptr);
    } else {
        impl.jobs[url].waiters.push_back(waiter);
        impl.startDisk(url);
    }
    return ImageLoadHandle(std::move(waiter));
}

ImagePtr ImageLoader::cachedImage(const std::string& url) {
    return impl_->memory.find(url);
}

void ImageLoader::replace(const std::string& url, std::string bytes) {
    if (!isLoadable(url)) return;
    Impl& impl = *impl_;
    impl.memory.remove(url);
    impl.failedUntil.erase(url);
    // A load under way waits for the new picture instead of its answer (marked first: the
    // cancelled exchange may answer at once).
    ++impl.replacing[url];
    // Creates a job when there is none, so a load() made meanwhile waits for the new picture
    // instead of reading the old file.
    Impl::Job& job = impl.jobs[url];
    // cancel() runs fetched() before it returns; because of the mark set above, that leaves the
    // job and its waiters alone. With the id at 0, a later drop() does not cancel it a second
    // time.
    if (const uint64_t exchange = std::exchange(job.exchange, 0); exchange != 0)
        impl.http.cancel(exchange);
    auto body = std::make_shared<std::string>(std::move(bytes));
    std::weak_ptr<Impl> weak = impl_;
    const std::string path = ImageCache::diskPath(url);
    impl.worker.submit([weak, url, path, body]() -> std::function<void()> {
        ImagePtr image =
            Image::fromData(reinterpret_cast<const uint8_t*>(body->data()), body->size());
        if (image) {
            ImageCache::writeFile(path, *body).ignore();
        } else {
            std::error_code ignored;
            // Bytes that are not a picture also remove the old file, so the address is fetched
            // anew: at once if someone waits, otherwise on a later load().
            std::filesystem::remove(path, ignored);
        }
        return [weak, url, image] {
            auto self = weak.lock();
            if (!self) return;
            // A later replace() of the same address has the last word.
            if (--self->replacing[url] > 0) return;
            // With two overlapping calls the count goes 2, 1, 0: the first closure has returned at
            // 1 and the second gets here.
            self->replacing.erase(url);
            auto it = self->jobs.find(url);
            if (image) {
                if (it == self->jobs.end()) {
                    self->memory.insert(url, image);
                } else {
                    self->finish(url, image);
                }
            } else if (it != self->jobs.end()) {
                if (it->second.waiters.empty())
                    self->jobs.erase(it);
                else
                    self->startFetch(url);
            }
        };
    });
}

bool ImageLoader::isLoadable(const std::string& url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.size() > scheme.size() && startsWithNoCase(url, scheme)) return true;
    }
    return false;
}

std::string ImageLoader::redacted(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    // user:password@ before the host
    const size_t host = out.find("://");
    if (host != std::string::npos) {
        const size_t end = out.find('/', host + 3);
        const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
        if (at != std::string::npos && at > host) out.erase(host + 3, at + 1 - (host + 3));
    }
    return out;
}

void ImageLoader::setMemoryLimit(size_t bytes) {
    impl_->memory.setLimit(bytes);
}
size_t ImageLoader::memoryLimit() const {
    return impl_->memory.limit();
}
size_t ImageLoader::memoryUsage() const {
    return impl_->memory.bytes();
}
void ImageLoader::clearMemory() {
    impl_->memory.clear();
}
void ImageLoader::clearDisk() {
    ImageCache::clearDisk();
}
void ImageLoader::setMaxBytes(size_t bytes) {
    impl_->maxBytes = bytes;
}
void ImageLoader::setTimeout(Duration timeout) {
    impl_->timeout = timeout;
}
void ImageLoader::setFailureInterval(Duration interval) {
    impl_->failureInterval = interval;
}
size_t ImageLoader::loadsInFlight() const {
    return impl_->jobs.size();
}
bool ImageLoader::isBusy() const {
    // All three are needed: a posted delivery has no job, and the worker may still owe a result
    // for a job that is already erased.
    return !impl_->jobs.empty() || impl_->worker.pending() > 0 || impl_->deliveries > 0;
}

}  // namespace platform
