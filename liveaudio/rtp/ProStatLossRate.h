// Loss rate and loss count of an RTP stream from its sequence numbers, over a
// sliding time span. Used by the session wrapper; no lock of its own.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProCopyDisabled.h"

class CProStatLossRate : public CProCopyDisabled {
  public:
    // Spans are measured on the clock (null: the real clock).
    explicit CProStatLossRate(IProClock* clock = nullptr)
        : m_clock(clock != nullptr ? clock : ProRealClock()) {}
    void SetClock(IProClock* clock) { m_clock = clock != nullptr ? clock : ProRealClock(); }

    // 0 is ignored.
    void SetTimeSpan(uint64_t seconds);
    void PushData(uint16_t sequence);
    void Update();
    float GetLossRate() const { return m_lossRate; }
    float GetLossCount() const { return m_lostTotal; }
    void Reset();

  private:
    IProClock* m_clock;
    void CountLoss(uint16_t sequence, float lost);

    uint64_t m_spanSeconds = 5;
    uint64_t m_resetSeconds = 10;
    uint64_t m_start = 0;
    uint64_t m_lastPushTime = 0;
    uint16_t m_next = 0;
    float m_expected = 0;
    float m_lostInWindow = 0;
    float m_lostTotal = 0;
    float m_lossRate = 0;
};
