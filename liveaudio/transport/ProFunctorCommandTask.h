// Command task: worker threads that run queued commands in FIFO order. The
// timer factory runs its timer loop on one; the live client its pump loop and
// session events. Start/Stop/Put from any thread; never Put with wait from the
// task's own thread. Owned (new/delete) by its user; not reference-counted.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <list>
#include <set>

#include "liveaudio/transport/ProFunctorCommand.h"
#include "liveaudio/transport/ProThreadBase.h"

class CProFunctorCommandTask : public CProThreadBase {
  public:
    CProFunctorCommandTask() = default;
    ~CProFunctorCommandTask() override;

    // True when all threads run; false for count 0, when already started, or
    // when a thread cannot be created (the task is then stopped again).
    [[nodiscard]] bool Start(bool realtime = false, uint32_t threadCount = 1);
    // Stops every thread after the queue is drained; returns when they ended.
    void Stop();
    // True when queued (the task owns the command). False for null or a task
    // that is not running: the caller keeps the command and must Destroy it.
    // With wait set, returns after the command has run.
    [[nodiscard]] bool Put(IProFunctorCommand* command, bool wait = false);

  protected:
    void Svc() override;

  private:
    static void RunCommand(IProFunctorCommand* command);

    uint32_t m_wantedCount = 0;
    uint32_t m_runningCount = 0;
    bool m_stopping = false;
    std::set<pthread_t> m_threadIds;
    std::list<IProFunctorCommand*> m_commands;
    CProThreadMutexCondition m_started;
    CProThreadMutexCondition m_queued;
    CProThreadMutex m_mutex;
    CProThreadMutex m_startStopMutex;
};
