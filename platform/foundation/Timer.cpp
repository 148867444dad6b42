/*
 * Runs a callback at a deadline by keeping a pending call on the run loop. arm() queues that call,
 * which also owns the timer; onDeadline() moves a repeating timer on and arms it again before
 * fire() runs the callback. invalidate() drops the callback and the call, ending the loop's hold.
 */
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace platform {

Timer::Timer(RunLoop& loop, Duration interval, bool repeats, Callback fn)
    : loop_(&loop),
      interval_(std::max(interval, RunLoop::kMinimumInterval)),
      repeats_(repeats),
      fn_(std::move(fn)) {}

Timer::~Timer() {
    pending_.cancel();
}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, bool repeats, Callback fn,
                                             RunLoop& loop) {
    auto t = std::make_shared<Timer>(loop, interval, repeats, std::move(fn));
    t->fireDate_ = loop.clock().now() + t->interval_;
    // Not done in the constructor, because shared_from_this() needs an existing shared_ptr.
    t->arm();
    return t;
}

std::shared_ptr<Timer> Timer::scheduledTimer(Duration interval, bool repeats,
                                             std::function<void()> fn, RunLoop& loop) {
    return scheduledTimer(interval, repeats, Callback([fn = std::move(fn)](Timer&) { fn(); }),
                          loop);
}

void Timer::arm() {
    // The pending call holds the timer: the loop keeps a valid timer alive.
    auto call = [self = shared_from_this()] { self->onDeadline(); };
    if (quiet_)
        pending_ = loop_->scheduleQuiet(fireDate_ - loop_->clock().now(), std::move(call));
    else
        pending_ = loop_->scheduleAt(fireDate_, std::move(call));
}

void Timer::setQuiet(bool quiet) {
    if (quiet == quiet_) return;
    quiet_ = quiet;
    if (!valid_ || !pending_.isPending()) return;
    // The new call is queued before the old one is cancelled, so the timer stays owned throughout.
    ScheduledCall old = pending_;
    arm();
    old.cancel();
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    Callback dropped = std::move(fn_);
    fn_ = nullptr;
    ScheduledCall pending = pending_;
    pending_ = ScheduledCall();
    pending.cancel();  // may release the loop's reference to this timer: keep it last
}

void Timer::onDeadline() {
    if (!valid_) return;
    auto self = shared_from_this();
    if (repeats_) {
        MonoTime now = loop_->clock().now();
        fireDate_ += interval_;
        // Skips missed deadlines but stays on the grid: with interval 10, due at 100 and now 135,
        // 110 becomes 110 + (25 / 10 + 1) * 10 = 140.
        if (fireDate_ <= now) fireDate_ += ((now - fireDate_) / interval_ + 1) * interval_;
        arm();
    }
    fire();
}

void Timer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();
    // Moved out so that invalidate() inside the callback cannot destroy the function while it
    // runs; a repeating timer gets it back below if still valid.
    Callback fn = std::move(fn_);
    fn_ = nullptr;
    if (fn) fn(*this);
    if (!repeats_) {
        invalidate();
        return;
    }
    if (valid_ && !fn_) fn_ = std::move(fn);
}

void Timer::setFireDate(MonoTime when) {
    if (!valid_) return;
    fireDate_ = when;
    pending_.cancel();
    arm();
}

}  // namespace platform
