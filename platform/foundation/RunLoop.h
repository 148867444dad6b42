// RunLoop: the main thread's event loop (standalone Asio underneath).
// Timers, deferred calls, socket callbacks, HTTP completions and notifications are all
// delivered on it. post() may be called from any thread; everything else belongs to the
// thread that runs the loop. Time comes from the loop's Clock: tests give it a
// VirtualClock and move time with advance() (see TestLoop.h).
//
// A thread of its own that reports back to a loop keeps the loop's LoopHandle, never a
// reference to the loop: the handle closes when the loop ends, and a call posted through
// a closed handle is dropped. Take the handle on the loop's thread (handle(), mainHandle())
// when the work starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Clock.h"

namespace platform {

class RunLoop;

// A loop as seen from other threads. It outlives its loop: once the loop has ended,
// post() drops the call (destroyed on the calling thread) and returns false.
class LoopHandle {
  public:
    explicit LoopHandle(RunLoop* loop) : loop_(loop) {}
    LoopHandle(const LoopHandle&) = delete;
    LoopHandle& operator=(const LoopHandle&) = delete;

    // Runs fn on the loop's thread at its next turn; false (fn dropped) once it has ended.
    // Any thread.
    bool post(std::function<void()> fn);
    // True until the loop's destructor has begun.
    bool isOpen() const;

  private:
    friend class RunLoop;
    void close();

    mutable std::mutex mu_;
    RunLoop* loop_;
};

// Handle of a call made by RunLoop::schedule(). Dropping the handle does not cancel.
class ScheduledCall {
  public:
    ScheduledCall() = default;
    void cancel();
    // True until the call has run or was cancelled.
    bool isPending() const;

    struct State;

  private:
    friend class RunLoop;
    explicit ScheduledCall(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

class RunLoop {
  public:
    // The shortest interval of a Timer; a repeating Timer of interval 0 fires this often.
    static constexpr Duration kMinimumInterval = std::chrono::milliseconds(1);

    // A loop on the given clock (the real clock when none).
    explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop, created on first use with the real clock.
    static RunLoop& main();
    // Replaces the main loop (tests; see TestLoop). nullptr restores a fresh real loop on
    // next use. Returns the previous one.
    static std::shared_ptr<RunLoop> setMainForTesting(std::shared_ptr<RunLoop> loop);

    Clock& clock() const { return *clock_; }
    const std::shared_ptr<Clock>& clockPtr() const { return clock_; }

    // This loop's handle for other threads (the same object for the loop's whole life).
    const std::shared_ptr<LoopHandle>& handle() const { return handle_; }
    // The handle of the current main loop. Any thread.
    static std::shared_ptr<LoopHandle> mainHandle();
    // A number that no other loop of this process has (addresses can be reused).
    uint64_t id() const { return id_; }

    // Keeps obj alive as long as the loop: it is destroyed when the loop ends, after the
    // loop's handle has closed and before its pending calls are dropped. A second object
    // under the same key replaces the first. Loop's thread only.
    void attach(const void* key, std::shared_ptr<void> obj);
    // The object attached under key, or nullptr. Loop's thread only.
    std::shared_ptr<void> attached(const void* key) const;
    // The T attached under key, made by make() (a std::shared_ptr<T>) the first time.
    template <class T, class Make>
    T& attachment(const void* key, Make&& make) {
        if (std::shared_ptr<void> p = attached(key)) return *static_cast<T*>(p.get());
        std::shared_ptr<T> obj = make();
        T& ref = *obj;
        attach(key, std::move(obj));
        return ref;
    }

    // Runs fn on the loop's thread at the next turn, in posting order. Any thread, but a
    // thread that may outlive the loop posts through handle() instead.
    void post(std::function<void()> fn);
    // Runs fn once after delay (0: at the next turn, after the timers already due).
    // Calls due at the same time run in scheduling order. Any thread.
    ScheduledCall schedule(Duration delay, std::function<void()> fn);
    // The same at a given time of the loop's clock.
    ScheduledCall scheduleAt(MonoTime when, std::function<void()> fn);
    // schedule() for a call that only looks and changes nothing (the desktop window's frame
    // pump): it does not count in activityCount().
    ScheduledCall scheduleQuiet(Duration delay, std::function<void()> fn);

    // Runs fn once at the end of the current turn, after the timers, posted calls and socket
    // handlers of the turn (run(): the one handler it waited for; runOnce(): everything it
    // ran), before the loop waits again: work that many changes in one turn ask for (saving
    // the settings) is done once. Not counted in activityCount(). Calls run in the order they
    // were given; one given while they run waits for the end of the next turn. Any thread.
    void atEndOfTurn(std::function<void()> fn);

    // Number of handlers run so far that did work: posted calls, scheduled calls and timers
    // (quiet ones excepted), and the handlers of sockets on the loop — not the loop's own
    // wake-ups. Something that changes what the app shows runs in one of them, so a window
    // whose count has not moved since it painted has nothing new to show.
    uint64_t activityCount() const;

    // Runs until stop() (blocking; waits for events and for due timers on a real clock).
    void run();
    // Makes run() return after the current handler. Any thread.
    void stop();
    // One non-blocking turn: fires due timers and runs the handlers that are ready.
    // May be called from inside a handler (a long job lets waiting events through).
    // Returns the number of handlers run (internal wake-ups included; 0: nothing was ready).
    size_t runOnce();
    // Turns until nothing is ready and no timer is due (time does not move).
    size_t runUntilIdle();
    // Blocks in turns until done() is true or realTimeout of real time has passed
    // (for tests that wait for real sockets). Returns done(). The default time-out only
    // bounds a hang: on a loaded machine, or under a sanitizer, an exchange over a local
    // socket can take seconds.
    bool runUntil(const std::function<bool()>& done,
                  Duration realTimeout = std::chrono::seconds(30));
    // Virtual clock only: moves time forward by d, firing every timer that falls due in
    // deadline order at its own deadline (including timers those timers schedule), then
    // runs until idle. Returns the number of handlers and timers run.
    size_t advance(Duration d);

    // Number of timers and scheduled calls waiting.
    size_t pendingTimerCount() const;
    // When the next timer is due; MonoTime::max() when none.
    MonoTime nextDeadline() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    friend class Timer;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Impl> impl_;
    uint64_t id_;
    std::shared_ptr<LoopHandle> handle_;
};

}  // namespace platform
