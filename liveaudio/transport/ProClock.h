// The clock that an instance of the live-audio framework measures its spans
// with (timers, time-outs, heartbeats, statistics, pacing). Each reactor task
// is given one when it is made and hands it to everything that runs on it; the
// default is the real clock (ProGetTickCount). Tests make a CProTestClock, hand
// it to the instances they make and move it by hand, so a 180 s time-out is
// tested in microseconds. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

class IProClock {
  public:
    // Milliseconds on this clock (see ProTime.h for the real one).
    virtual uint64_t GetTickCount() const = 0;
    // True while the clock moves only when told: nothing wakes a waiter when
    // it moves, so timer loops look at it every millisecond.
    virtual bool IsVirtual() const { return false; }

  protected:
    virtual ~IProClock() = default;
};

// The real clock; it lives as long as the process.
IProClock* ProRealClock();

// A clock for tests. Made without a time it follows the real clock until the
// first Set; from then on it moves only with Set and Advance, until Clear
// returns it to the real clock. It must outlive every instance it is handed to.
class CProTestClock : public IProClock {
  public:
    CProTestClock() = default;
    explicit CProTestClock(uint64_t nowMs) { Set(nowMs); }
    ~CProTestClock() override = default;

    uint64_t GetTickCount() const override;
    bool IsVirtual() const override { return m_virtual.load(std::memory_order_acquire); }

    void Set(uint64_t nowMs);
    // Moves the virtual time forward (no effect while the real clock is followed).
    void Advance(uint64_t milliseconds);
    void Clear();

  private:
    std::atomic<bool> m_virtual{false};
    std::atomic<uint64_t> m_now{0};
};
