// Token bucket in bits per second that paces sending (at most one second of
// burst and of debt). Used by the live client's send path; no lock of its own.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProCopyDisabled.h"

class CProShaper : public CProCopyDisabled {
  public:
    // Spans are measured on the clock (null: the real clock).
    explicit CProShaper(IProClock* clock = nullptr)
        : m_clock(clock != nullptr ? clock : ProRealClock()) {}
    void SetClock(IProClock* clock) { m_clock = clock != nullptr ? clock : ProRealClock(); }

    // Negative rates are ignored.
    void SetMaxBitRate(float bitsPerSecond);
    float GetMaxBitRate() const { return m_maxBitRate; }
    // Bits that may be sent now (never negative).
    float CalcGreenBits();
    // Subtracts what was sent; negative values are ignored.
    void FlushGreenBits(float bits);

  private:
    IProClock* m_clock;
    float m_maxBitRate = 384000;
    float m_greenBits = 0;
    uint64_t m_lastCalcTime = 0;
};
