// Intrusive reference count: the base of every reference-counted object of
// subsystem 4. A new object has count 1, owned by its creator; the release that
// drops the count from 1 deletes the object (outside the object's mutex), on
// whichever thread that happens.
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProCopyDisabled.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CProRefCount : public CProCopyDisabled {
  public:
    CProRefCount() = default;
    ~CProRefCount() override = default;

    // Returns the new count.
    virtual int32_t AddRef();
    // Returns the new count; deletes the object when it reaches 0.
    virtual int32_t Release();

  private:
    int32_t m_count = 1;
    CProThreadMutex m_mutex;
};
