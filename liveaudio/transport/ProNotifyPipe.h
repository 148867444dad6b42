// Wake-up pipe of a reactor: a local socket pair; one byte written wakes the
// reactor's poll. Used under the reactor's mutex (Notify from any thread).
#pragma once

#include <atomic>

#include "liveaudio/transport/ProCopyDisabled.h"

class CProNotifyPipe : public CProCopyDisabled {
  public:
    ~CProNotifyPipe() override { Fini(); }

    [[nodiscard]] bool Init();
    void Fini();
    void Notify();
    int GetReaderSockId() const { return m_reader; }

  private:
    int m_reader = -1;
    std::atomic<int> m_writer{-1};
};
