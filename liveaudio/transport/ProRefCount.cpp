/*
 * Counts references under the object's mutex; Release keeps the result in a local, since another
 * thread may delete the object once the mutex is free.
 */
#include "liveaudio/transport/ProRefCount.h"

int32_t CProRefCount::AddRef() {
    CProThreadMutexGuard guard(m_mutex);
    return ++m_count;
}

int32_t CProRefCount::Release() {
    int32_t count = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        count = --m_count;
    }
    if (count == 0) {
        delete this;
    }
    return count;
}
