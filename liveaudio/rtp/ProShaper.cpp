/*
 * CalcGreenBits refills the bucket from the elapsed clock time and FlushGreenBits drains it, so a
 * sender asks first and reports afterwards.
 */
#include "liveaudio/rtp/ProShaper.h"

void CProShaper::SetMaxBitRate(float bitsPerSecond) {
    if (bitsPerSecond >= 0) m_maxBitRate = bitsPerSecond;
}

float CProShaper::CalcGreenBits() {
    uint64_t now = m_clock->GetTickCount();
    float r = m_maxBitRate;
    if (m_lastCalcTime == 0) {
        // The first call grants one millisecond's worth: 384 bits at the default rate.
        m_greenBits = r / 1000;
    } else {
        uint64_t elapsed = now >= m_lastCalcTime ? now - m_lastCalcTime : 0;
        m_greenBits += float(double(r) * double(elapsed) / 1000.0);
        if (m_greenBits > r) m_greenBits = r;
        if (m_greenBits < -r) m_greenBits = -r;
    }
    m_lastCalcTime = now;
    return m_greenBits > 0 ? m_greenBits : 0;
}

void CProShaper::FlushGreenBits(float bits) {
    if (bits >= 0) m_greenBits -= bits;
}
