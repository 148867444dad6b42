/*
 * Checks that CProThreadBase::Wait returns only after every thread spawned on the object has run
 * its body. Each body adds one to a shared counter, which is read after Wait, and a gate can hold
 * the bodies back first.
 */
#include "liveaudio/transport/ProThreadBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Worker : public CProThreadBase {
  public:
    std::atomic<int> runs{0};
    CProThreadMutexCondition gate;
    bool gated = false;

  protected:
    void Svc() override {
        if (gated) {
            gate.Wait(nullptr);
        }
        ++runs;
    }
};

}  // namespace

TEST(ProThreadBase, WaitReturnsAfterTheBodyHasFinished) {
    Worker worker;
    ASSERT_TRUE(worker.Spawn(false));
    worker.Wait();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(ProThreadBase, WaitCoversEverySpawnedThread) {
    Worker worker;
    // Set before Spawn because the flag is not atomic and the new threads read it.
    worker.gated = true;
    ASSERT_TRUE(worker.Spawn(false));
    ASSERT_TRUE(worker.Spawn(true));  // real-time refused without privileges: still runs
    // One signal releases one thread; the event does not count signals.
    while (worker.runs.load() < 2) {
        // Signals sent before a thread reaches the gate merge into one, so exactly two calls could
        // leave a thread waiting.
        worker.gate.Signal();
        std::this_thread::yield();
    }
    worker.Wait();
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(ProThreadBase, WaitWithoutThreadsReturnsAtOnce) {
    Worker worker;
    worker.Wait();
    EXPECT_EQ(worker.runs.load(), 0);
}
