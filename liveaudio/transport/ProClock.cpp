/*
 * Time is read from the real tick count or, once a test clock has been set, from an atomic value
 * moved by hand.
 */
#include "liveaudio/transport/ProClock.h"

#include "liveaudio/transport/ProTime.h"

namespace {

class CProRealClock : public IProClock {
  public:
    uint64_t GetTickCount() const override { return ProGetTickCount(); }
};

}  // namespace

IProClock* ProRealClock() {
    static CProRealClock clock;
    return &clock;
}

uint64_t CProTestClock::GetTickCount() const {
    if (m_virtual.load(std::memory_order_acquire)) {
        return m_now.load(std::memory_order_acquire);
    }
    return ProGetTickCount();
}

void CProTestClock::Set(uint64_t nowMs) {
    // Stored before the flag, so a reader that sees m_virtual turn true also sees this time and
    // not the initial 0.
    m_now.store(nowMs, std::memory_order_release);
    m_virtual.store(true, std::memory_order_release);
}

void CProTestClock::Advance(uint64_t milliseconds) {
    m_now.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void CProTestClock::Clear() {
    m_virtual.store(false, std::memory_order_release);
}
