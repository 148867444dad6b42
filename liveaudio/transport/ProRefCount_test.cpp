/*
 * Checks that the object is destroyed exactly once, on its last release. The destructor increments
 * an integer that belongs to the test and outlives the object, so it can still be read after the
 * deletion.
 */
#include "liveaudio/transport/ProRefCount.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Counted : public CProRefCount {
  public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }

  private:
    int* m_destroyed;
};

}  // namespace

TEST(ProRefCount, NewObjectHasOneReferenceAndDiesOnLastRelease) {
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(ProRefCount, ConcurrentReferencesDestroyOnce) {
    int destroyed = 0;
    Counted* object = new Counted(&destroyed);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Taken before the thread starts, so the thread never runs without a reference of its own.
        // Four of these bring the count from 1 to 5, and the threads' final releases bring it back
        // to 1.
        object->AddRef();
        threads.emplace_back([object] {
            for (int k = 0; k < 1000; ++k) {
                object->AddRef();
                object->Release();
            }
            object->Release();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(destroyed, 0);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}
