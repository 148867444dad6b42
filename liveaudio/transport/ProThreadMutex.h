// Locks of the live-audio framework: a plain (non-recursive) mutex, its scoped
// guard, and an auto-reset event. Used by every object of subsystem 4 from any
// thread. A thread that locks a mutex it already holds deadlocks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "liveaudio/transport/ProCopyDisabled.h"

class CProThreadMutexImpl : public CProCopyDisabled {
  public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    std::mutex& Native() { return m_mutex; }

  private:
    std::mutex m_mutex;
};

class CProThreadMutex : public CProCopyDisabled {
  public:
    CProThreadMutex();
    ~CProThreadMutex() override;

    void Lock();
    void Unlock();

  private:
    CProThreadMutexImpl* m_impl;
};

// Locks in the constructor, unlocks in the destructor. Release early by ending
// its scope (or by holding it in a std::optional and resetting that).
class CProThreadMutexGuard : public CProCopyDisabled {
  public:
    explicit CProThreadMutexGuard(CProThreadMutex& mutex) : m_mutex(&mutex) { m_mutex->Lock(); }
    ~CProThreadMutexGuard() override { m_mutex->Unlock(); }

  private:
    CProThreadMutex* m_mutex;
};

class CProThreadMutexConditionImpl : public CProCopyDisabled {
  public:
    void Wait(CProThreadMutex* mutex);
    bool WaitFor(CProThreadMutex* mutex, uint32_t milliseconds);
    void Signal();

  private:
    bool m_signalled = false;
    int32_t m_waiters = 0;
    std::condition_variable m_cond;
    CProThreadMutexImpl m_mutex;
};

// Auto-reset event: a signal that finds no waiter stays set until the next
// wait consumes it; one signal releases at most one waiter.
class CProThreadMutexCondition : public CProCopyDisabled {
  public:
    CProThreadMutexCondition();
    ~CProThreadMutexCondition() override;

    // Waits until the event is set, then clears it. A given mutex is unlocked
    // for the wait and locked again before returning.
    void Wait(CProThreadMutex* mutex);
    // The same, giving up after the milliseconds (real time) have passed: true when the
    // event was set (and is now cleared), false on the time-out.
    bool WaitFor(CProThreadMutex* mutex, uint32_t milliseconds);
    void Signal();

  private:
    CProThreadMutexConditionImpl* m_impl;
};
