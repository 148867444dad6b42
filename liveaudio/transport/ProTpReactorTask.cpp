/*
 * Runs a fixed set of poll loops, one thread per reactor, and routes each handler registration to
 * one of them. Start builds the reactors, then the threads, then the two timer factories, and
 * succeeds once each thread has claimed its reactor in Svc by order of arrival. Read and write
 * bits go to the I/O reactor a handler is bound to, the other bits to the accept reactor. The task
 * mutex guards the reactor list, the counters and the handlers' masks and bindings; the start/stop
 * mutex keeps whole starts and stops apart. Stopping ends the loops, waits for the threads and
 * only then deletes the reactors.
 */
#include "liveaudio/transport/ProTpReactorTask.h"

#include "liveaudio/transport/ProTpReactor.h"

// Both factories are built from m_clock, so it must stay declared before them.
CProTpReactorTask::CProTpReactorTask(IProClock* clock)
    : m_clock(clock != nullptr ? clock : ProRealClock()),
      m_timerFactory(m_clock),
      m_mmTimerFactory(m_clock) {}

CProTpReactorTask::~CProTpReactorTask() {
    Stop();
}

bool CProTpReactorTask::Start(uint32_t countA, uint32_t countB) {
    CProThreadMutexGuard startStop(m_startStopMutex);
    bool ok = true;
    {
        CProThreadMutexGuard guard(m_mutex);
        // A second Start on a running task is refused here and leaves the existing reactors
        // untouched.
        if (m_extraCount != 0 || !m_reactors.empty()) {
            return false;
        }
        uint32_t n = countA + countB;
        if (n == 0) {
            n = 1;
        }
        m_ioCount = n;
        m_extraCount = 1;
        // Builds n + 1 reactors: with n = 2, passes 0 and 1 fill m_reactors and pass 2 makes the
        // accept reactor.
        for (uint32_t i = 0; i <= n && ok; ++i) {
            auto* reactor = new CProTpReactor;
            if (!reactor->Init()) {
                delete reactor;
                ok = false;
                break;
            }
            if (i < n) {
                m_reactors.push_back(reactor);
            } else {
                m_acceptReactor = reactor;
            }
        }
        uint32_t spawned = 0;
        // The new threads block on m_mutex at the top of Svc until the wait below releases it, so
        // they find the reactor list complete.
        for (; ok && spawned < n + 1; ++spawned) {
            if (!Spawn(false)) {
                ok = false;
            }
        }
        if (ok) {
            ok = m_timerFactory.Start(false) && m_mmTimerFactory.Start(true);
        }
        if (ok) {
            // The count is checked again after each wake-up, because one signal stands for one
            // thread, not for all of them.
            while (m_startedThreads < n + 1) {
                m_started.Wait(&m_mutex);
            }
            return true;
        }
    }
    // Reached only on failure, after the task mutex is released: StopLocked takes that mutex
    // itself and clears whatever part of the start succeeded.
    StopLocked();
    return false;
}

void CProTpReactorTask::Stop() {
    CProThreadMutexGuard startStop(m_startStopMutex);
    StopLocked();
}

void CProTpReactorTask::StopLocked() {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_extraCount == 0 || m_stopping) {
            return;
        }
        // From here AddHandler and the timer setups refuse, while RemoveHandler still works
        // because m_extraCount stays 1 until the threads have ended.
        m_stopping = true;
        for (CProTpReactor* reactor : m_reactors) {
            reactor->Fini();
        }
        if (m_acceptReactor != nullptr) {
            m_acceptReactor->Fini();
        }
    }
    // Must run without the task mutex: each thread needs it to leave Svc, and a handler still in a
    // callback may need it for RemoveHandler.
    Wait();
    // A thread that never got a reactor (failed start) ends at once; every
    // reactor thread has left its loop here.
    m_timerFactory.Stop();
    m_mmTimerFactory.Stop();
    // The reactors are moved out and the state reset under the lock, but deleted outside it. A
    // released handler that calls RemoveHandler from its destructor then finds m_extraCount 0 and
    // returns at once.
    std::vector<CProTpReactor*> reactors;
    CProTpReactor* acceptReactor = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        reactors.swap(m_reactors);
        acceptReactor = m_acceptReactor;
        m_acceptReactor = nullptr;
        m_ioCount = 0;
        m_extraCount = 0;
        m_startedThreads = 0;
        m_stopping = false;
    }
    // Deleting a reactor releases the handlers still registered on it.
    for (CProTpReactor* reactor : reactors) {
        delete reactor;
    }
    delete acceptReactor;
}

void CProTpReactorTask::Svc() {
    CProTpReactor* reactor = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        // The arrival number picks the reactor: with two I/O reactors, threads 0 and 1 take those
        // and thread 2 takes the accept reactor.
        const uint32_t index = m_startedThreads++;
        m_threadIds.insert(pthread_self());
        m_started.Signal();
        if (index < m_reactors.size()) {
            reactor = m_reactors[index];
        } else if (index == m_ioCount) {
            reactor = m_acceptReactor;
        }
    }
    if (reactor != nullptr) {
        SetCurrentThreadName(reactor == m_acceptReactor ? "la-connect" : "la-reactor");
        reactor->HandleEvents();
    }
    CProThreadMutexGuard guard(m_mutex);
    m_threadIds.erase(pthread_self());
}

bool CProTpReactorTask::AddHandler(int sockId, CProEventHandler* handler, uint32_t mask) {
    if (sockId == -1 || handler == nullptr || mask == 0 || mask > PRO_MASK_ALL) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    // The last condition matters while Start waits with the mutex released: no socket is accepted
    // until every reactor has its thread.
    if (m_extraCount == 0 || m_stopping || m_startedThreads < m_ioCount + m_extraCount) {
        return false;
    }
    CProTpReactor* io = handler->BoundReactor();
    // An unbound handler gets the reactor with the fewest handlers. The strict comparison lets the
    // lowest index win a tie: counts 2, 1, 1 choose index 1.
    if (io == nullptr) {
        size_t least = 0;
        for (CProTpReactor* reactor : m_reactors) {
            const size_t count = reactor->GetHandlerCount();
            if (io == nullptr || count < least) {
                io = reactor;
                least = count;
            }
        }
    }
    struct Step {
        uint32_t bit;
        CProTpReactor* reactor;
    };
    // Bits are added one at a time in this order, so a failure at one step leaves a known set in
    // done to take back.
    const Step steps[] = {{PRO_MASK_WRITE, io},
                          {PRO_MASK_READ, io},
                          {PRO_MASK_EXCEPTION, m_acceptReactor},
                          {PRO_MASK_ACCEPT, m_acceptReactor},
                          {PRO_MASK_CONNECT, m_acceptReactor}};
    uint32_t done = 0;
    for (const Step& step : steps) {
        if (!(mask & step.bit)) {
            continue;
        }
        if (!step.reactor->AddHandler(sockId, handler, step.bit)) {
            // Undo the bits this call added (the ones not registered before).
            for (const Step& undo : steps) {
                // RegisteredMask still holds the state before this call. If write was registered
                // earlier and a call for write, read and exception fails at exception, only read
                // is removed.
                if ((done & undo.bit) && !(handler->RegisteredMask() & undo.bit)) {
                    undo.reactor->RemoveHandler(sockId, handler, undo.bit);
                }
            }
            return false;
        }
        done |= step.bit;
    }
    handler->SetRegisteredMask(handler->RegisteredMask() | mask);
    // Accept, connect and exception bits alone do not bind a handler to an I/O reactor.
    if (mask & (PRO_MASK_WRITE | PRO_MASK_READ)) {
        handler->SetBoundReactor(io);
    }
    return true;
}

void CProTpReactorTask::RemoveHandler(int sockId, CProEventHandler* handler, uint32_t mask) {
    if (sockId == -1 || handler == nullptr || mask == 0) {
        return;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_extraCount == 0) {
        return;
    }
    CProTpReactor* io = handler->BoundReactor();
    const uint32_t ioBits = mask & (PRO_MASK_WRITE | PRO_MASK_READ);
    if (io != nullptr && ioBits != 0) {
        io->RemoveHandler(sockId, handler, ioBits);
    }
    const uint32_t acceptBits = mask & (PRO_MASK_EXCEPTION | PRO_MASK_ACCEPT | PRO_MASK_CONNECT);
    if (m_acceptReactor != nullptr && acceptBits != 0) {
        m_acceptReactor->RemoveHandler(sockId, handler, acceptBits);
    }
    const uint32_t left = handler->RegisteredMask() & ~mask;
    handler->SetRegisteredMask(left);
    // The binding lasts while a read or write bit remains. Once both are gone, the next AddHandler
    // chooses by load again.
    if (!(left & (PRO_MASK_WRITE | PRO_MASK_READ))) {
        handler->SetBoundReactor(nullptr);
    }
}

uint32_t CProTpReactorTask::SetupTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring) {
    CProThreadMutexGuard guard(m_mutex);
    // Returns 0, which stands for no timer, under the same conditions that make AddHandler refuse.
    if (m_extraCount == 0 || m_stopping || m_startedThreads < m_ioCount + m_extraCount) {
        return 0;
    }
    return m_timerFactory.SetupTimer(observer, spanMs, recurring);
}

void CProTpReactorTask::CancelTimer(uint32_t timerId) {
    // No task lock: the cancel may release the last reference of an observer
    // whose destructor unregisters itself. A stopped factory finds nothing.
    m_timerFactory.CancelTimer(timerId);
}

uint32_t CProTpReactorTask::SetupMmTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_extraCount == 0 || m_stopping || m_startedThreads < m_ioCount + m_extraCount) {
        return 0;
    }
    return m_mmTimerFactory.SetupTimer(observer, spanMs, recurring);
}

void CProTpReactorTask::CancelMmTimer(uint32_t timerId) {
    // No task lock: the cancel may release the last reference of an observer
    // whose destructor unregisters itself. A stopped factory finds nothing.
    m_mmTimerFactory.CancelTimer(timerId);
}

int CProTpReactorTask::GetBoundReactorIndex(CProEventHandler* handler) {
    CProThreadMutexGuard guard(m_mutex);
    for (size_t i = 0; i < m_reactors.size(); ++i) {
        // An unbound handler has a null reactor, which matches no entry, so the result is -1.
        if (m_reactors[i] == handler->BoundReactor()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<size_t> CProTpReactorTask::GetHandlerCounts() {
    CProThreadMutexGuard guard(m_mutex);
    std::vector<size_t> counts;
    for (CProTpReactor* reactor : m_reactors) {
        counts.push_back(reactor->GetHandlerCount());
    }
    return counts;
}

uint64_t CProTpReactorTask::GetWakeups() {
    CProThreadMutexGuard guard(m_mutex);
    uint64_t total = 0;
    for (CProTpReactor* reactor : m_reactors) {
        total += reactor->GetWakeups();
    }
    // The accept reactor counts here, although GetHandlerCounts leaves it out.
    if (m_acceptReactor != nullptr) {
        total += m_acceptReactor->GetWakeups();
    }
    return total;
}

uint64_t CProTpReactorTask::GetTimerPasses() {
    return m_timerFactory.GetPasses() + m_mmTimerFactory.GetPasses();
}
