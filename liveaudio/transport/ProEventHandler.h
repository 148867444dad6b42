// Base of every reactor handler: reference-counted, a timer observer, and the
// three socket callbacks (which do nothing here). The reactor task records on
// the handler which I/O reactor it is bound to and which bits it registered;
// those two fields are touched only under the reactor task's mutex.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProOnTimer.h"
#include "liveaudio/transport/ProRefCount.h"

class CProTpReactor;

class CProEventHandler : public IProOnTimer, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnTimer(uint32_t /*timerId*/) override {}
    virtual void OnInput(int /*sockId*/) {}
    virtual void OnOutput(int /*sockId*/) {}
    virtual void OnException(int /*sockId*/) {}

    CProTpReactor* BoundReactor() const { return m_boundReactor; }
    void SetBoundReactor(CProTpReactor* reactor) { m_boundReactor = reactor; }
    uint32_t RegisteredMask() const { return m_registeredMask; }
    void SetRegisteredMask(uint32_t mask) { m_registeredMask = mask; }

  protected:
    ~CProEventHandler() override = default;

  private:
    CProTpReactor* m_boundReactor = nullptr;
    uint32_t m_registeredMask = 0;
};
