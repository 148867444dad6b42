// Per-second rate (bits or frames) over a sliding time span. Used by the
// session wrapper's statistics; no lock of its own.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProCopyDisabled.h"

class CProStatBitRate : public CProCopyDisabled {
  public:
    // Spans are measured on the clock (null: the real clock).
    explicit CProStatBitRate(IProClock* clock = nullptr)
        : m_clock(clock != nullptr ? clock : ProRealClock()) {}
    void SetClock(IProClock* clock) { m_clock = clock != nullptr ? clock : ProRealClock(); }

    // 0 is ignored; the current window is unchanged.
    void SetTimeSpan(uint64_t seconds);
    void PushData(uint32_t count);
    // Recomputes the rate and halves the window once it reaches the span.
    void Update();
    float GetBitRate() const { return m_rate; }
    void Reset();

  private:
    IProClock* m_clock;
    uint64_t m_spanSeconds = 5;
    uint64_t m_start = 0;
    float m_total = 0;
    float m_rate = 0;
};
