/*
 * Turns whatever wall time a clock supplies into Unix seconds or milliseconds, and implements the
 * hand-moved clock, whose monotonic and wall times step together unless the wall time is set by
 * itself.
 */
#include "platform/foundation/Clock.h"

namespace platform {

double Clock::unixTime() const {
    return std::chrono::duration<double>(wallNow().time_since_epoch()).count();
}

int64_t Clock::unixMillis() const {
    // Cuts off the fraction rather than rounding: 1.9999 s gives 1999.
    return std::chrono::duration_cast<std::chrono::milliseconds>(wallNow().time_since_epoch())
        .count();
}

VirtualClock::VirtualClock()
    : mono_(MonoTime() + std::chrono::seconds(1000)),
      wall_(WallTime() + std::chrono::seconds(1704067200)) {}

void VirtualClock::advance(Duration d) {
    if (d <= Duration::zero()) return;
    mono_ += d;
    wall_ += std::chrono::duration_cast<WallTime::duration>(d);
}

void VirtualClock::advanceTo(MonoTime t) {
    if (t > mono_) advance(t - mono_);
}

void VirtualClock::setUnixTime(double s) {
    wall_ = WallTime() +
            std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s));
}

}  // namespace platform
