// Reactor task: several I/O reactors (one thread each), one accept/connect
// reactor and two timer factories (normal, multimedia). Users see it as
// IProReactor; transports, acceptors and connectors register their sockets
// here. Data sockets are spread over the least-loaded I/O reactor and stay on
// it; listening and connecting sockets and exception events go to the
// accept/connect reactor. Start/Stop from a thread that is not one of its own.
// Lock order: start/stop mutex, task mutex, reactor mutex, handler references.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <set>
#include <vector>

#include "liveaudio/transport/ProEventHandler.h"
#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProThreadBase.h"
#include "liveaudio/transport/ProTimerFactory.h"

class CProTpReactor;

class CProTpReactorTask : public IProReactor, public CProThreadBase {
  public:
    // The timers run on the clock (null: the real clock), which must outlive the task.
    explicit CProTpReactorTask(IProClock* clock = nullptr);
    ~CProTpReactorTask() override;

    // a + b I/O reactors (1 when both are 0) plus one accept/connect reactor.
    [[nodiscard]] bool Start(uint32_t countA, uint32_t countB);
    // Stops and deletes everything; returns when all threads have ended.
    void Stop();

    // True when every bit of the mask was registered (mask 1..31).
    [[nodiscard]] bool AddHandler(int sockId, CProEventHandler* handler, uint32_t mask);
    void RemoveHandler(int sockId, CProEventHandler* handler, uint32_t mask);

    uint32_t SetupTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring) override;
    void CancelTimer(uint32_t timerId) override;
    uint32_t SetupMmTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring) override;
    void CancelMmTimer(uint32_t timerId) override;
    IProClock* GetClock() const override { return m_clock; }

    // For tests and measurements: the I/O reactor index a handler is bound to
    // (-1 when none), the sockets registered per I/O reactor, and the poll
    // wake-ups of every reactor so far.
    int GetBoundReactorIndex(CProEventHandler* handler);
    std::vector<size_t> GetHandlerCounts();
    uint64_t GetWakeups();
    // Passes of the normal and multimedia timer loops so far.
    uint64_t GetTimerPasses();

  protected:
    void Svc() override;

  private:
    void StopLocked();  // with the start/stop mutex held

    IProClock* m_clock;
    std::vector<CProTpReactor*> m_reactors;
    CProTpReactor* m_acceptReactor = nullptr;
    CProTimerFactory m_timerFactory;
    CProTimerFactory m_mmTimerFactory;
    uint32_t m_ioCount = 0;
    uint32_t m_extraCount = 0;
    uint32_t m_startedThreads = 0;
    bool m_stopping = false;
    std::set<pthread_t> m_threadIds;
    CProThreadMutexCondition m_started;
    CProThreadMutex m_mutex;
    CProThreadMutex m_startStopMutex;
};
