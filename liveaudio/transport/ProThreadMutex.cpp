/*
 * Implements the mutex and the auto-reset event as owners of a heap object that does the work. The
 * event keeps a flag and a waiter count under an internal mutex of its own: Signal sets the flag
 * and wakes one waiter, and a wait that finds the flag set clears it.
 */
#include "liveaudio/transport/ProThreadMutex.h"

#include <chrono>

CProThreadMutex::CProThreadMutex() : m_impl(new CProThreadMutexImpl) {}

CProThreadMutex::~CProThreadMutex() {
    delete m_impl;
}

void CProThreadMutex::Lock() {
    m_impl->Lock();
}

void CProThreadMutex::Unlock() {
    m_impl->Unlock();
}

void CProThreadMutexConditionImpl::Wait(CProThreadMutex* mutex) {
    if (mutex != nullptr) {
        // Released before the internal mutex is taken, so a waiter never holds both. A signal sent
        // in between is not lost, since the flag stays set.
        mutex->Unlock();
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex.Native());
        // Rechecked after each wake-up: it may be spurious, or another waiter may have consumed
        // the flag first.
        while (!m_signalled) {
            ++m_waiters;
            m_cond.wait(lock);
            --m_waiters;
        }
        m_signalled = false;
    }
    if (mutex != nullptr) {
        mutex->Lock();
    }
}

bool CProThreadMutexConditionImpl::WaitFor(CProThreadMutex* mutex, uint32_t milliseconds) {
    if (mutex != nullptr) {
        mutex->Unlock();
    }
    bool signalled = false;
    {
        // Fixed once, so repeated wake-ups cannot lengthen the wait.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        std::unique_lock<std::mutex> lock(m_mutex.Native());
        while (!m_signalled) {
            ++m_waiters;
            const std::cv_status status = m_cond.wait_until(lock, deadline);
            --m_waiters;
            if (status == std::cv_status::timeout) {
                break;
            }
        }
        // Read again even after a time-out: a signal that arrived just at the deadline still
        // counts and is consumed.
        signalled = m_signalled;
        m_signalled = false;
    }
    if (mutex != nullptr) {
        mutex->Lock();
    }
    return signalled;
}

void CProThreadMutexConditionImpl::Signal() {
    std::lock_guard<std::mutex> lock(m_mutex.Native());
    m_signalled = true;
    if (m_waiters != 0) {
        m_cond.notify_one();
    }
}

CProThreadMutexCondition::CProThreadMutexCondition() : m_impl(new CProThreadMutexConditionImpl) {}

CProThreadMutexCondition::~CProThreadMutexCondition() {
    delete m_impl;
}

void CProThreadMutexCondition::Wait(CProThreadMutex* mutex) {
    m_impl->Wait(mutex);
}

bool CProThreadMutexCondition::WaitFor(CProThreadMutex* mutex, uint32_t milliseconds) {
    return m_impl->WaitFor(mutex, milliseconds);
}

void CProThreadMutexCondition::Signal() {
    m_impl->Signal();
}
