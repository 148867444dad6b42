// The reactor as its users see it: event masks for socket registration and
// the timer interface of a reactor task (normal and multimedia factories) and
// its clock. Timer ids are never 0; normal ids odd, multimedia ids even. Any
// thread.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProOnTimer.h"

inline constexpr uint32_t PRO_MASK_WRITE = 1;      // OnOutput when writable (I/O reactor)
inline constexpr uint32_t PRO_MASK_READ = 2;       // OnInput when readable (I/O reactor)
inline constexpr uint32_t PRO_MASK_EXCEPTION = 4;  // OnException (accept/connect reactor)
inline constexpr uint32_t PRO_MASK_ACCEPT = 8;     // listening socket, OnInput (accept/connect)
inline constexpr uint32_t PRO_MASK_CONNECT = 16;   // connecting socket (accept/connect)
inline constexpr uint32_t PRO_MASK_ALL = 31;

class IProReactor {
  public:
    // Timer id of the normal factory, or 0 unless the task runs.
    [[nodiscard]] virtual uint32_t SetupTimer(IProOnTimer* observer, uint64_t spanMs,
                                              bool recurring) = 0;
    virtual void CancelTimer(uint32_t timerId) = 0;
    // The same on the multimedia (real-time) factory.
    [[nodiscard]] virtual uint32_t SetupMmTimer(IProOnTimer* observer, uint64_t spanMs,
                                                bool recurring) = 0;
    virtual void CancelMmTimer(uint32_t timerId) = 0;
    // The clock of the reactor's timers (never null): what runs on the reactor
    // measures its spans with it.
    virtual IProClock* GetClock() const = 0;

  protected:
    virtual ~IProReactor() = default;
};
