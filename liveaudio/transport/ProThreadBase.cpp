/*
 * Runs a derived class's Svc on detached threads and counts them, since detached threads cannot be
 * joined. Spawn raises the count, each thread lowers it once Svc returns, and Wait blocks until it
 * is zero; m_mutex guards the count and the real-time flag.
 */
#include "liveaudio/transport/ProThreadBase.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <ctime>

bool CProThreadBase::Spawn(bool realtime) {
    CProThreadMutexGuard guard(m_mutex);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attr, 1048576);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &CProThreadBase::ThreadEntry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return false;
    }
    ++m_threadCount;
    m_realtime = realtime;
    return true;
}

void CProThreadBase::Wait() {
    CProThreadMutexGuard guard(m_mutex);
    // Each ending thread signals, not just the last: with two running, the first signal finds the
    // count at 1 and the wait goes on.
    while (m_threadCount != 0) {
        m_ended.Wait(&m_mutex);
    }
}

void CProThreadBase::SetCurrentThreadName(const char* name) {
    // Linux rejects names longer than 15 characters instead of cutting them, so the name is
    // shortened here; the zero fill supplies the terminator.
    char shortName[16] = {};
    for (size_t i = 0; i + 1 < sizeof(shortName) && name[i] != '\0'; ++i) {
        shortName[i] = name[i];
    }
    (void)pthread_setname_np(pthread_self(), shortName);
}

void* CProThreadBase::ThreadEntry(void* arg) {
    static_cast<CProThreadBase*>(arg)->Run();
    return nullptr;
}

void CProThreadBase::Run() {
    bool realtime = false;
    {
        // Starts only after Spawn has recorded the count and the flag.
        CProThreadMutexGuard guard(m_mutex);
        realtime = m_realtime;
    }
    srand(static_cast<unsigned>(time(nullptr)));
    if (realtime) {
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_RR);
        pthread_setschedparam(pthread_self(), SCHED_RR, &param);  // failure: normal priority
    }
    Svc();
    CProThreadMutexGuard guard(m_mutex);
    --m_threadCount;
    m_ended.Signal();
}
