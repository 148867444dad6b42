// Thread base: runs one body (Svc) on one or more detached threads with 1 MB
// stacks and lets the owner wait until all of them have ended. Used by the
// command task and the reactor task; only one thread may Wait at a time (the
// owners serialise their start and stop).
#pragma once

#include <cstdint>

#include "liveaudio/transport/ProCopyDisabled.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CProThreadBase : public CProCopyDisabled {
  public:
    CProThreadBase() = default;
    ~CProThreadBase() override = default;

    // Starts one thread running Svc, real-time (SCHED_RR, highest priority,
    // when permitted) when the flag is set. True when the thread was created.
    [[nodiscard]] bool Spawn(bool realtime);
    // Returns when no thread spawned on this base is alive.
    void Wait();
    // Names the calling thread (at most 15 characters show) for the system's
    // thread lists: what wakes a process can then be told apart by thread.
    static void SetCurrentThreadName(const char* name);

  protected:
    virtual void Svc() = 0;

  private:
    static void* ThreadEntry(void* arg);
    void Run();

    int32_t m_threadCount = 0;
    bool m_realtime = false;
    CProThreadMutexCondition m_ended;
    CProThreadMutex m_mutex;
};
