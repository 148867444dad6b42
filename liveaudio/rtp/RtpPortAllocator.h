// Even local ports for the UDP, multicast and TCP-server sessions: 3000 to 3998,
// stepping by 2 from a random start. Any thread (guarded by its own mutex).
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProCopyDisabled.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CRtpPortAllocator : public CProCopyDisabled {
  public:
    // Counter starts at a random even value below 999.
    CRtpPortAllocator();
    // Counter starts at the given value (tests).
    explicit CRtpPortAllocator(uint16_t counter);

    // Next even port in 3000 to 3998. Nothing is remembered: a caller that
    // cannot bind the port asks again.
    uint16_t AllocPort();

  private:
    CProThreadMutex m_mutex;
    uint16_t m_base = 3000;
    uint16_t m_range = 999;
    uint16_t m_counter = 0;
};
