// One reactor: a poll loop on one thread that calls registered handlers when
// their sockets become writable, readable or exceptional (in that order per
// socket, ascending socket order per pass). Created, run and deleted by the
// reactor task only. poll has no limit on socket numbers; a socket closed
// while registered (POLLNVAL) is dropped and reported once through
// OnException instead of being polled again and again.
#pragma once

#include <cstdint>
#include <vector>

#include "liveaudio/transport/ProEventHandler.h"
#include "liveaudio/transport/ProHandlerMgr.h"
#include "liveaudio/transport/ProNotifyPipe.h"

class CProTpReactor : public CProEventHandler {
  public:
    CProTpReactor() = default;
    ~CProTpReactor() override = default;

    // Not reference-counted: the reactor task owns it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }

    [[nodiscard]] bool Init();
    void Fini();
    [[nodiscard]] bool AddHandler(int sockId, CProEventHandler* handler, uint32_t mask);
    bool RemoveHandler(int sockId, CProEventHandler* handler, uint32_t mask);
    size_t GetHandlerCount();
    // Runs until Fini, on the reactor's own thread.
    void HandleEvents();
    // Number of poll wake-ups so far (for measurements).
    uint64_t GetWakeups();

    // The notify pipe's reading end became readable.
    void OnInput(int sockId) override;

  private:
    static uint32_t Normalise(uint32_t mask);

    bool m_stopping = false;
    CProHandlerMgr m_handlers;
    CProNotifyPipe m_pipe;
    uint64_t m_wakeups = 0;
    CProThreadMutex m_mutex;
};
