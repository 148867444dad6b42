/*
 * Hands out even ports by stepping a 16-bit counter under the mutex and folding it into the range
 * above the base; an odd result is lowered by one.
 */
#include "liveaudio/rtp/RtpPortAllocator.h"

#include "liveaudio/rtp/RtpCrypto.h"

CRtpPortAllocator::CRtpPortAllocator() {
    uint32_t r = 0;
    // Without random bytes the first port is 3000.
    if (!RtpRandomBytes(&r, sizeof(r))) r = 0;
    // floor(u * 999) for u uniform in [0, 1), bit 0 cleared.
    m_counter = uint16_t((uint64_t(r) * m_range >> 32) & ~1u);
}

CRtpPortAllocator::CRtpPortAllocator(uint16_t counter) : m_counter(counter) {}

uint16_t CRtpPortAllocator::AllocPort() {
    uint16_t taken;
    {
        CProThreadMutexGuard guard(m_mutex);
        taken = m_counter;
        m_counter = uint16_t(m_counter + 2);
    }
    uint16_t port = uint16_t(m_base + taken % m_range);
    if (port & 1) --port;
    return port;
}
