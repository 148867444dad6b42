#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoopAsio.h"

namespace platform {

struct ScheduledCall::State {
    std::mutex mu;
    std::function<void()> fn;
    bool pending = true;
    bool quiet = false;  // not counted as activity

    // Takes the function out if still pending (the call then counts as done).
    std::function<void()> take() {
        std::lock_guard<std::mutex> lock(mu);
        if (!pending) return nullptr;
        pending = false;
        return std::move(fn);
    }
};

void ScheduledCall::cancel() {
    if (!state_) return;
    std::function<void()> dropped = state_->take();  // destroyed outside the lock
}

bool ScheduledCall::isPending() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->pending;
}

namespace {

struct Entry {
    MonoTime deadline;
    uint64_t seq;
    std::shared_ptr<ScheduledCall::State> state;
};

// Min-heap order: earliest deadline first, then scheduling order.
struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.deadline != b.deadline) return a.deadline > b.deadline;
        return a.seq > b.seq;
    }
};

constexpr size_t kMaxHandlersPerTurn = 256;
constexpr size_t kMaxTurnsUntilIdle = 100000;

}  // namespace

struct RunLoop::Impl {
    explicit Impl(Clock& c)
        : clock(c),
          ioPtr(std::make_shared<asio::io_context>()),
          io(*ioPtr),
          work(asio::make_work_guard(io)),
          waker(io) {}

    Clock& clock;
    // Shared with the loop's sockets: one that outlives the loop still closes on a live
    // io_context (which nothing runs any more).
    std::shared_ptr<asio::io_context> ioPtr;
    asio::io_context& io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    asio::steady_timer waker;
    MonoTime wakerArmedFor = MonoTime::max();

    std::mutex mu;  // guards posted, drainQueued, heap, nextSeq
    std::deque<std::function<void()>> posted;
    bool drainQueued = false;
    std::vector<Entry> heap;
    uint64_t nextSeq = 0;
    std::atomic<bool> stopRequested{false};
    // Calls for the end of the turn (guarded by mu), and the thread that last turned the loop.
    std::vector<std::function<void()>> endOfTurn;
    std::atomic<std::thread::id> turningThread{};

    // Activity (loop thread only): calls run by drainPosted() and fireDue(), plus the Asio
    // handlers run, less those of the loop's own (the drain, wake-ups, stop). A handler is
    // counted once it has returned, in both counts, so the difference never goes below 0.
    uint64_t callsRun = 0;
    std::map<const void*, std::shared_ptr<void>> attachments;
    uint64_t ioHandlersRun = 0;
    uint64_t ioInternalRun = 0;

    void postInternal(std::function<void()> fn) {
        asio::post(io, [this, fn = std::move(fn)] {
            if (fn) fn();
            ++ioInternalRun;
        });
    }

    // Runs the calls posted so far, one at a time, so that a nested turn (runOnce inside a
    // handler) sees the rest of them.
    size_t drainPosted() {
        size_t limit;
        {
            std::lock_guard<std::mutex> lock(mu);
            limit = posted.size();
            drainQueued = false;
        }
        size_t n = 0;
        while (n < limit) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(mu);
                if (posted.empty()) break;
                fn = std::move(posted.front());
                posted.pop_front();
            }
            ++callsRun;
            fn();
            ++n;
        }
        return n;
    }

    // Fires every call due now, in deadline order. Calls they schedule wait for a later turn.
    size_t fireDue() {
        std::vector<std::shared_ptr<ScheduledCall::State>> due;
        {
            std::lock_guard<std::mutex> lock(mu);
            MonoTime now = clock.now();
            while (!heap.empty() && heap.front().deadline <= now) {
                std::pop_heap(heap.begin(), heap.end(), Later());
                due.push_back(std::move(heap.back().state));
                heap.pop_back();
            }
        }
        size_t n = 0;
        for (auto& s : due) {
            if (auto fn = s->take()) {
                if (!s->quiet) ++callsRun;
                fn();
                ++n;
            }
        }
        return n;
    }

    size_t pollIo() {
        size_t n = 0;
        while (n < kMaxHandlersPerTurn && io.poll_one() > 0) {
            ++n;
            ++ioHandlersRun;
        }
        return n;
    }

    MonoTime nextDeadline() {
        std::lock_guard<std::mutex> lock(mu);
        while (!heap.empty()) {
            bool pending;
            {
                std::lock_guard<std::mutex> l2(heap.front().state->mu);
                pending = heap.front().state->pending;
            }
            if (pending) return heap.front().deadline;
            std::pop_heap(heap.begin(), heap.end(), Later());
            heap.pop_back();
        }
        return MonoTime::max();
    }

    ScheduledCall add(MonoTime when, std::function<void()> fn, bool quiet);

    // Runs the calls given for the end of this turn.
    void endTurn() {
        turningThread = std::this_thread::get_id();
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mu);
            if (endOfTurn.empty()) return;
            calls.swap(endOfTurn);
        }
        for (auto& fn : calls) fn();
    }

    // Real clocks: make the io_context wake up when the next timer is due.
    void armWaker() {
        if (clock.isVirtual()) return;
        MonoTime next = nextDeadline();
        if (next == MonoTime::max() || next == wakerArmedFor) return;
        wakerArmedFor = next;
        Duration wait = std::max(Duration::zero(), next - clock.now());
        waker.expires_after(wait);
        waker.async_wait([this, next](const std::error_code&) {
            if (wakerArmedFor == next) wakerArmedFor = MonoTime::max();
            ++ioInternalRun;
        });
    }
};

bool LoopHandle::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (loop_) {
            // Under the lock: the loop cannot end while the call goes in.
            loop_->post(std::move(fn));
            return true;
        }
    }
    return false;  // fn is destroyed here, outside the lock
}

bool LoopHandle::isOpen() const {
    std::lock_guard<std::mutex> lock(mu_);
    return loop_ != nullptr;
}

void LoopHandle::close() {
    std::lock_guard<std::mutex> lock(mu_);
    loop_ = nullptr;
}

namespace {
std::atomic<uint64_t> g_nextLoopId{1};
}  // namespace

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      impl_(std::make_unique<Impl>(*clock_)),
      id_(g_nextLoopId++),
      handle_(std::make_shared<LoopHandle>(this)) {}

RunLoop::~RunLoop() {
    // No thread reaches the loop any more; then what lives as long as the loop goes (a
    // worker it owns is joined here, its late results dropped by the closed handle).
    handle_->close();
    std::map<const void*, std::shared_ptr<void>> attachments;
    attachments.swap(impl_->attachments);
    attachments.clear();
    // Drop pending calls before the io_context (their captures may hold timers).
    std::vector<Entry> heap;
    std::deque<std::function<void()>> posted;
    std::vector<std::function<void()>> endOfTurn;  // dropped unrun
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        heap.swap(impl_->heap);
        posted.swap(impl_->posted);
        endOfTurn.swap(impl_->endOfTurn);
    }
    for (auto& e : heap) e.state->take();
}

namespace {
std::mutex g_mainMu;
std::shared_ptr<RunLoop> g_main;
}  // namespace

RunLoop& RunLoop::main() {
    std::lock_guard<std::mutex> lock(g_mainMu);
    if (!g_main) g_main = std::make_shared<RunLoop>();
    return *g_main;
}

std::shared_ptr<LoopHandle> RunLoop::mainHandle() {
    std::lock_guard<std::mutex> lock(g_mainMu);
    if (!g_main) g_main = std::make_shared<RunLoop>();
    return g_main->handle_;
}

void RunLoop::attach(const void* key, std::shared_ptr<void> obj) {
    std::shared_ptr<void> previous = std::move(impl_->attachments[key]);
    impl_->attachments[key] = std::move(obj);
    previous.reset();  // after the new one is in place
}

std::shared_ptr<void> RunLoop::attached(const void* key) const {
    auto it = impl_->attachments.find(key);
    return it == impl_->attachments.end() ? nullptr : it->second;
}

std::shared_ptr<RunLoop> RunLoop::setMainForTesting(std::shared_ptr<RunLoop> loop) {
    std::lock_guard<std::mutex> lock(g_mainMu);
    std::swap(g_main, loop);
    return loop;
}

void RunLoop::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->posted.push_back(std::move(fn));
    if (!impl_->drainQueued) {
        impl_->drainQueued = true;
        Impl* impl = impl_.get();
        impl->postInternal([impl] { impl->drainPosted(); });
    }
}

ScheduledCall RunLoop::schedule(Duration delay, std::function<void()> fn) {
    return scheduleAt(clock_->now() + std::max(delay, Duration::zero()), std::move(fn));
}

ScheduledCall RunLoop::scheduleAt(MonoTime when, std::function<void()> fn) {
    return impl_->add(when, std::move(fn), false);
}

ScheduledCall RunLoop::scheduleQuiet(Duration delay, std::function<void()> fn) {
    return impl_->add(clock_->now() + std::max(delay, Duration::zero()), std::move(fn), true);
}

ScheduledCall RunLoop::Impl::add(MonoTime when, std::function<void()> fn, bool quiet) {
    auto state = std::make_shared<ScheduledCall::State>();
    state->fn = std::move(fn);
    state->quiet = quiet;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mu);
        heap.push_back(Entry{when, nextSeq++, state});
        std::push_heap(heap.begin(), heap.end(), Later());
        wake = heap.front().state == state && !clock.isVirtual() &&
               turningThread != std::this_thread::get_id();
    }
    // A new earliest deadline: let a blocked run() re-arm its wake-up. The loop's own thread
    // is not blocked: it arms its wake-up before it waits again.
    if (wake) postInternal(nullptr);
    return ScheduledCall(state);
}

void RunLoop::atEndOfTurn(std::function<void()> fn) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        wake = impl_->endOfTurn.empty() && impl_->turningThread != std::this_thread::get_id();
        impl_->endOfTurn.push_back(std::move(fn));
    }
    // Another thread: a loop waiting for events turns once more.
    if (wake) impl_->postInternal(nullptr);
}

void RunLoop::run() {
    impl_->stopRequested = false;
    while (!impl_->stopRequested) {
        impl_->fireDue();
        impl_->endTurn();
        if (impl_->stopRequested) break;
        impl_->armWaker();
        impl_->ioHandlersRun += impl_->io.run_one();
    }
    impl_->endTurn();
    impl_->stopRequested = false;
}

void RunLoop::stop() {
    impl_->stopRequested = true;
    impl_->postInternal(nullptr);
}

size_t RunLoop::runOnce() {
    size_t n = impl_->fireDue();
    n += impl_->drainPosted();
    n += impl_->pollIo();
    impl_->endTurn();
    return n;
}

size_t RunLoop::runUntilIdle() {
    size_t total = 0;
    for (size_t i = 0; i < kMaxTurnsUntilIdle; ++i) {
        size_t n = runOnce();
        if (n == 0) break;
        total += n;
    }
    return total;
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration realTimeout) {
    auto end = std::chrono::steady_clock::now() + realTimeout;
    while (!done()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        if (runOnce() > 0) continue;
        impl_->armWaker();
        impl_->ioHandlersRun +=
            impl_->io.run_one_for(std::min<Duration>(end - now, std::chrono::milliseconds(50)));
        impl_->endTurn();
    }
    return true;
}

size_t RunLoop::advance(Duration d) {
    auto* vc = dynamic_cast<VirtualClock*>(clock_.get());
    if (!vc) return runUntilIdle();  // real time cannot be moved
    MonoTime target = vc->now() + std::max(d, Duration::zero());
    size_t total = runUntilIdle();
    for (size_t i = 0; i < kMaxTurnsUntilIdle; ++i) {
        MonoTime next = impl_->nextDeadline();
        if (next > target) break;
        vc->advanceTo(next);
        total += runUntilIdle();
    }
    vc->advanceTo(target);
    total += runUntilIdle();
    return total;
}

size_t RunLoop::pendingTimerCount() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    size_t n = 0;
    for (auto& e : impl_->heap) {
        std::lock_guard<std::mutex> l2(e.state->mu);
        if (e.state->pending) ++n;
    }
    return n;
}

MonoTime RunLoop::nextDeadline() const {
    return impl_->nextDeadline();
}

uint64_t RunLoop::activityCount() const {
    const Impl& d = *impl_;
    return d.callsRun + (d.ioHandlersRun - d.ioInternalRun);
}

asio::io_context& ioContext(RunLoop& loop) {
    return loop.impl().io;
}

std::shared_ptr<asio::io_context> sharedIoContext(RunLoop& loop) {
    return loop.impl().ioPtr;
}

}  // namespace platform
