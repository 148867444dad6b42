/*
 * Put appends commands to a shared list, and each worker loops in Svc, taking the front one and
 * running it outside the mutex. Start succeeds only when every worker has reported in, and Put
 * refuses commands before that and once stopping begins. On a stop, the first worker to see the
 * flag takes the whole remaining list and runs it before ending. m_mutex guards the list, counts
 * and flag, while m_startStopMutex keeps Start and Stop from overlapping.
 */
#include "liveaudio/transport/ProFunctorCommandTask.h"

CProFunctorCommandTask::~CProFunctorCommandTask() {
    Stop();
}

bool CProFunctorCommandTask::Start(bool realtime, uint32_t threadCount) {
    CProThreadMutexGuard startStop(m_startStopMutex);
    if (threadCount == 0) {
        return false;
    }
    bool spawnedAll = true;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_wantedCount != 0) {
            return false;
        }
        m_wantedCount = threadCount;
        for (uint32_t i = 0; i < threadCount; ++i) {
            if (!Spawn(realtime)) {
                spawnedAll = false;
                break;
            }
        }
        if (spawnedAll) {
            // The loop tests the count rather than counting signals, which may merge when several
            // threads start together.
            while (m_runningCount < m_wantedCount) {
                m_started.Wait(&m_mutex);
            }
            return true;
        }
        m_stopping = true;
        for (uint32_t i = 0; i < threadCount; ++i) {
            m_queued.Signal();
        }
    }
    // A spawn failed: end the threads already started.
    Wait();
    CProThreadMutexGuard guard(m_mutex);
    m_wantedCount = 0;
    m_runningCount = 0;
    m_stopping = false;
    return false;
}

void CProFunctorCommandTask::Stop() {
    CProThreadMutexGuard startStop(m_startStopMutex);
    uint32_t running = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_wantedCount == 0 || m_stopping) {
            return;
        }
        m_stopping = true;
        running = m_runningCount;
    }
    // m_mutex is free from here on, since the workers need it to see the flag and to finish.
    for (uint32_t i = 0; i < running; ++i) {
        m_queued.Signal();
    }
    // A thread that has not reached its wait yet sees the stopping flag itself.
    Wait();
    CProThreadMutexGuard guard(m_mutex);
    m_wantedCount = 0;
    m_runningCount = 0;
    m_stopping = false;
}

bool CProFunctorCommandTask::Put(IProFunctorCommand* command, bool wait) {
    if (command == nullptr) {
        return false;
    }
    CProThreadMutexCondition* done = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_wantedCount == 0 || m_runningCount != m_wantedCount || m_stopping) {
            return false;
        }
        if (wait) {
            done = new CProThreadMutexCondition;
            // Set before the command is queued, since a worker may run and destroy it as soon as
            // the mutex is free. RunCommand takes any non-zero user data for such a condition, so
            // a command put without wait must carry 0.
            command->SetUserData(reinterpret_cast<intptr_t>(done));
        }
        m_commands.push_back(command);
        m_queued.Signal();
    }
    if (done != nullptr) {
        done->Wait(nullptr);
        delete done;
    }
    return true;
}

void CProFunctorCommandTask::RunCommand(IProFunctorCommand* command) {
    command->Execute();
    // Read before Destroy, which may delete the command; signalling last means a waiting Put
    // returns after the command is gone.
    const intptr_t userData = command->GetUserData();
    command->Destroy();
    if (userData != 0) {
        reinterpret_cast<CProThreadMutexCondition*>(userData)->Signal();
    }
}

void CProFunctorCommandTask::Svc() {
    {
        CProThreadMutexGuard guard(m_mutex);
        ++m_runningCount;
        m_threadIds.insert(pthread_self());
        m_started.Signal();
    }
    std::list<IProFunctorCommand*> rest;
    for (;;) {
        IProFunctorCommand* command = nullptr;
        {
            CProThreadMutexGuard guard(m_mutex);
            while (!m_stopping && m_commands.empty()) {
                m_queued.Wait(&m_mutex);
            }
            if (m_stopping) {
                // Workers that stop later find the list empty, so each leftover command runs once.
                rest.swap(m_commands);
                // Signals may coalesce in the auto-reset event: pass the wake-up on
                // to the next thread of this task.
                m_queued.Signal();
                break;
            }
            command = m_commands.front();
            m_commands.pop_front();
        }
        // Run unlocked, so a command may itself call Put without wait; with several threads,
        // commands start in order but can overlap.
        RunCommand(command);
    }
    // Stopping: nothing queued is lost and no waiting Put stays blocked.
    for (IProFunctorCommand* command : rest) {
        RunCommand(command);
    }
    CProThreadMutexGuard guard(m_mutex);
    m_threadIds.erase(pthread_self());
}
