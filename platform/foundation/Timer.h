// Timer: a one-shot or repeating timer on a run loop (NSTimer-like).
// While valid the loop keeps the timer alive; invalidate() stops it and releases it.
// Created and invalidated on the loop's thread; the callback runs there.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer that first fires after interval, then (if repeats) every interval
    // on a fixed grid; intervals below RunLoop::kMinimumInterval use that minimum.
    static std::shared_ptr<Timer> scheduledTimer(Duration interval, bool repeats, Callback fn,
                                                 RunLoop& loop = RunLoop::main());
    // Convenience for callbacks that do not need the timer.
    static std::shared_ptr<Timer> scheduledTimer(Duration interval, bool repeats,
                                                 std::function<void()> fn,
                                                 RunLoop& loop = RunLoop::main());

    ~Timer();
    // Stops the timer for good; safe inside its own callback and when already invalid.
    void invalidate();
    bool isValid() const { return valid_; }
    Duration interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // Runs the callback now, without changing the schedule (a one-shot timer is then
    // invalidated, as on the phone platform).
    void fire();
    // Moves the next firing to the given time.
    void setFireDate(MonoTime when);
    MonoTime fireDate() const { return fireDate_; }
    // A quiet timer only looks: its firings do not count in the loop's activityCount(), so
    // whatever it changes on screen must be posted to the loop.
    void setQuiet(bool quiet);
    bool isQuiet() const { return quiet_; }

    Timer(RunLoop& loop, Duration interval, bool repeats, Callback fn);  // use scheduledTimer()

  private:
    friend class RunLoop;
    void arm();
    void onDeadline();

    RunLoop* loop_;
    Duration interval_;
    bool repeats_;
    Callback fn_;
    bool valid_ = true;
    bool quiet_ = false;
    MonoTime fireDate_{};
    ScheduledCall pending_;  // its function holds the loop's reference to the timer
};

}  // namespace platform
