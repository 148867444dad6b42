// Timer observer of the live-audio framework. OnTimer runs on the thread of
// the timer factory that owns the timer (normal or multimedia), with no
// factory lock held. A timer collected for firing may still fire once after
// it was cancelled: observers compare the id with the one they stored.
#pragma once

#include <cstdint>

class IProOnTimer {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void OnTimer(uint32_t timerId) = 0;

  protected:
    virtual ~IProOnTimer() = default;
};
