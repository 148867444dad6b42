/*
 * Checks the event's contract: signals do not add up, a wait gives up the caller's mutex and takes
 * it back, one signal lets one waiter through, and a timed wait reports whether it got a signal.
 * Helper threads wait or signal, and each is joined before its test ends.
 */
#include "liveaudio/transport/ProThreadMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ProThreadMutexCondition, SignalBeforeWaitIsKeptForOneWait) {
    CProThreadMutexCondition event;
    event.Signal();
    event.Signal();       // does not accumulate
    event.Wait(nullptr);  // returns at once

    std::atomic<bool> released{false};
    std::thread waiter([&] {
        event.Wait(nullptr);
        released = true;
    });
    // The second wait blocks until a fresh signal; a signal then releases it.
    EXPECT_FALSE(released.load());
    event.Signal();
    waiter.join();
    EXPECT_TRUE(released.load());
}

TEST(ProThreadMutexCondition, WaitUnlocksAndRelocksTheGivenMutex) {
    CProThreadMutex mutex;
    CProThreadMutexCondition event;
    int shared = 0;
    mutex.Lock();
    std::thread other([&] {
        CProThreadMutexGuard guard(mutex);  // only possible while the waiter waits
        shared = 1;
        event.Signal();
    });
    // shared is read with the mutex held, as Wait relocks it before returning. The loop makes the
    // result depend on the value and not on the wake-up alone.
    while (shared == 0) {
        event.Wait(&mutex);
    }
    EXPECT_EQ(shared, 1);
    mutex.Unlock();
    other.join();
}

TEST(ProThreadMutexCondition, OneSignalReleasesOneOfTwoWaiters) {
    CProThreadMutexCondition event;
    // Tells the test that a body has passed the event, so the count is read after the first
    // increment.
    CProThreadMutexCondition done;
    std::atomic<int> released{0};
    auto body = [&] {
        event.Wait(nullptr);
        ++released;
        done.Signal();
    };
    std::thread a(body), b(body);
    event.Signal();
    done.Wait(nullptr);
    EXPECT_EQ(released.load(), 1);
    // The first waiter consumed the earlier signal, so the other needs one of its own before both
    // joins can finish.
    event.Signal();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(ProThreadMutexCondition, TimedWaitTakesASignalOrGivesUp) {
    CProThreadMutexCondition event;
    CProThreadMutex mutex;
    event.Signal();
    mutex.Lock();
    EXPECT_TRUE(event.WaitFor(&mutex, 60000));  // set before: at once, and cleared
    EXPECT_FALSE(event.WaitFor(&mutex, 1));     // nothing set: gives up
    std::thread other([&] { event.Signal(); });
    // Works whether the thread signals before or during this wait, because an early signal is
    // kept.
    EXPECT_TRUE(event.WaitFor(&mutex, 60000));
    mutex.Unlock();
    other.join();
}
