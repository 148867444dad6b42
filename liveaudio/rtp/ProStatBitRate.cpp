/*
 * Divides the accumulated count by the window's age, and cuts a full window to half a span without
 * changing the rate.
 */
#include "liveaudio/rtp/ProStatBitRate.h"

void CProStatBitRate::SetTimeSpan(uint64_t seconds) {
    if (seconds != 0) m_spanSeconds = seconds;
}

void CProStatBitRate::PushData(uint32_t count) {
    // Starting half a span back damps the first figure: 1000 counted at once reads as 1000 / 2.5 s
    // = 400.
    if (m_start == 0) m_start = m_clock->GetTickCount() - m_spanSeconds * 1000 / 2;
    m_total += float(count);
    Update();
}

void CProStatBitRate::Update() {
    if (m_start == 0) return;
    uint64_t now = m_clock->GetTickCount();
    uint64_t half = m_spanSeconds * 1000 / 2;
    uint64_t elapsed = now > m_start ? now - m_start : 0;
    if (elapsed >= 1000) m_rate = float(double(m_total) * 1000.0 / double(elapsed));
    if (elapsed >= m_spanSeconds * 1000) {
        m_start = now - half;
        m_total = float(double(m_rate) * double(half) / 1000.0);
    }
}

void CProStatBitRate::Reset() {
    m_start = 0;
    m_total = 0;
    m_rate = 0;
}
