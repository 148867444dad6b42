// Clock: where the run loop and every timer read time from.
// SystemClock is the real one; VirtualClock stands still until a test moves it,
// so a 30 s time-out is tested in microseconds. Read on the main thread
// (SystemClock is safe from any thread).
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

using Duration = std::chrono::steady_clock::duration;
using MonoTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// A duration from a number of seconds (NSTimeInterval-style).
inline Duration secondsF(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic time: never goes back; for timers and time-outs.
    virtual MonoTime now() const = 0;
    // Wall-clock time: for dates shown to the user and stored timestamps.
    virtual WallTime wallNow() const = 0;
    // True for a clock that only moves when told to (tests).
    virtual bool isVirtual() const { return false; }

    // Seconds since 1970 as a double (with fraction).
    double unixTime() const;
    // Milliseconds since 1970.
    int64_t unixMillis() const;
};

class SystemClock final : public Clock {
  public:
    MonoTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// Starts at a fixed moment (monotonic epoch + 1000 s; wall time 2024-01-01 00:00:00 UTC
// unless set) and moves only through advance() or setWallTime().
class VirtualClock final : public Clock {
  public:
    VirtualClock();
    MonoTime now() const override { return mono_; }
    WallTime wallNow() const override { return wall_; }
    bool isVirtual() const override { return true; }

    // Moves both times forward (negative durations are ignored).
    void advance(Duration d);
    // Moves monotonic time to t (if later) and wall time by the same amount.
    void advanceTo(MonoTime t);
    // Sets the wall-clock time (monotonic time is untouched).
    void setWallTime(WallTime t) { wall_ = t; }
    void setUnixTime(double secondsSince1970);

  private:
    MonoTime mono_;
    WallTime wall_;
};

}  // namespace platform
