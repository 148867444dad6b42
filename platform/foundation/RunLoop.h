// RunLoop: the main thread's event loop (standalone Asio underneath).
// Timers, deferred calls, socket callbacks, HTTP completions and notifications are all
// delivered on it. post() may be called from any thread; everything else belongs to the
// thread that runs the loop. Time comes from the loop's Clock: tests give it a
// VirtualClock and move time with advance() (see TestLoop.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"

namespace platform {

class RunLoop;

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

    // Runs fn on the loop's thread at the next turn, in posting order. Any thread.
    void post(std::function<void()> fn);
    // Runs fn once after delay (0: at the next turn, after the timers already due).
    // Calls due at the same time run in scheduling order. Any thread.
    ScheduledCall schedule(Duration delay, std::function<void()> fn);
    // The same at a given time of the loop's clock.
    ScheduledCall scheduleAt(MonoTime when, std::function<void()> fn);
    // schedule() for a call that only looks and changes nothing (the desktop window's frame
    // pump): it does not count in activityCount().
    ScheduledCall scheduleQuiet(Duration delay, std::function<void()> fn);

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
};

}  // namespace platform
