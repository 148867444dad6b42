/*
 * Runs a real timer thread against a test clock, so a timer becomes due only when a test advances
 * the clock or sets a span of 0. The observer records each id and posts an event per firing, which
 * the tests wait on in place of sleeping. The fixture keeps one reference to the observer, so the
 * count reads one plus the references the factory holds.
 */
#include "liveaudio/transport/ProTimerFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProTestEvent.h"

namespace {

// Notes each firing under its mutex, then runs a copy of the hook without it, so a hook may call
// Fired or the factory. The event is posted last, when the id is stored and the hook has returned.
class Observer : public IProOnTimer, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnTimer(uint32_t timerId) override {
        std::function<void(uint32_t)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex);
            fired.push_back(timerId);
            hook = onFire;
        }
        if (hook) {
            hook(timerId);
        }
        event.Post();
    }
    std::vector<uint32_t> Fired() {
        std::lock_guard<std::mutex> lock(mutex);
        return fired;
    }
    int32_t Refs() {
        // Adding and dropping one reference leaves the count as it was, and Release returns that
        // count.
        AddRef();
        return Release();
    }

    std::mutex mutex;
    std::vector<uint32_t> fired;
    std::function<void(uint32_t)> onFire;
    ProTestEvent event;
};

class TimerFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(factory.Start(false));
        observer = new Observer;
    }
    void TearDown() override {
        // Stopping first ends the loop and drops the factory's references, so the fixture's own is
        // the last one.
        factory.Stop();
        observer->Release();
    }
    // Waits for a span-0 timer set now: every timer due before it has fired.
    void Settle() {
        // The marker expires at the current clock reading, and the map is ordered by expiry, so
        // timers with earlier expiries are collected ahead of it or along with it, in front.
        auto* marker = new Observer;
        ASSERT_NE(factory.SetupTimer(marker, 0, false), 0u);
        ASSERT_TRUE(marker->event.WaitFor(1));
        marker->Release();
    }

    // Declared before the factory, so it is destroyed after it; the factory keeps a pointer to the
    // clock.
    CProTestClock clock{1000000};
    CProTimerFactory factory{&clock};
    Observer* observer = nullptr;
};

}  // namespace

TEST_F(TimerFactoryTest, IdsAreOddForNormalAndEvenForMultimedia) {
    CProTimerFactory mm(&clock);
    ASSERT_TRUE(mm.Start(true));
    const uint32_t a = factory.SetupTimer(observer, 1000, false);
    const uint32_t b = factory.SetupTimer(observer, 1000, false);
    const uint32_t c = mm.SetupTimer(observer, 1000, false);
    EXPECT_EQ(a % 2, 1u);
    // Ids come from process-wide counters, so the step of 2 holds because no other normal timer is
    // set in between.
    EXPECT_EQ(b, a + 2);
    EXPECT_EQ(c % 2, 0u);
    EXPECT_NE(c, 0u);
    mm.Stop();
}

TEST_F(TimerFactoryTest, SameExpiryFiresInAscendingIdOrder) {
    const uint32_t late = factory.SetupTimer(observer, 200, false);
    const uint32_t a = factory.SetupTimer(observer, 100, false);
    const uint32_t b = factory.SetupTimer(observer, 100, false);
    // The clock now reads 1000100: a and b are due, while late waits for 1000200 although its id
    // is the lowest.
    clock.Advance(100);
    ASSERT_TRUE(observer->event.WaitFor(2));
    Settle();
    EXPECT_EQ(observer->Fired(), (std::vector<uint32_t>{a, b}));
    clock.Advance(100);
    ASSERT_TRUE(observer->event.WaitFor(3));
    EXPECT_EQ(observer->Fired().back(), late);
}

TEST_F(TimerFactoryTest, RecurringTimerCatchesUpOneFiringPerPass) {
    const uint32_t id = factory.SetupTimer(observer, 1000, true);
    // From a start T, the expiries T+1000, T+2000, T+3000 and T+4000 have passed, which makes four
    // firings.
    clock.Advance(4500);  // thread "held up" for 4.5 s
    ASSERT_TRUE(observer->event.WaitFor(4));
    Settle();
    EXPECT_EQ(observer->Fired(), std::vector<uint32_t>(4, id));
    clock.Advance(500);  // next expiry is T+5000, not now+1000
    ASSERT_TRUE(observer->event.WaitFor(5));
    factory.CancelTimer(id);
    Settle();
    EXPECT_EQ(observer->Fired().size(), 5u);
}

TEST_F(TimerFactoryTest, AtMostOneHundredFirePerPass) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 150; ++i) {
        ids.push_back(factory.SetupTimer(observer, 10, false));
    }
    // The first callback cancels every timer: only those already collected for
    // this pass still fire.
    std::once_flag once;
    observer->onFire = [&](uint32_t) {
        std::call_once(once, [&] {
            for (uint32_t id : ids) {
                factory.CancelTimer(id);
            }
        });
    };
    // All 150 timers share one expiry. The first pass collects 100 and leaves 50 in the map, and
    // the hook removes those 50 before a second pass can collect them.
    clock.Advance(10);
    ASSERT_TRUE(observer->event.WaitFor(100));
    Settle();
    EXPECT_EQ(observer->Fired().size(), 100u);
}

TEST_F(TimerFactoryTest, SetupRefusalsAndZeroSpanOneShot) {
    EXPECT_EQ(factory.SetupTimer(nullptr, 10, false), 0u);
    EXPECT_EQ(factory.SetupTimer(observer, 0, true), 0u);
    CProTimerFactory stopped(&clock);
    EXPECT_EQ(stopped.SetupTimer(observer, 10, false), 0u);
    const uint32_t id = factory.SetupTimer(observer, 0, false);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(observer->event.WaitFor(1));  // fires without the clock moving
    // The event is posted inside OnTimer, before the loop drops its reference. Once a later marker
    // has fired, that release is done and the count below is steady.
    Settle();
    EXPECT_EQ(observer->Fired(), std::vector<uint32_t>{id});
    EXPECT_EQ(observer->Refs(), 1);
    factory.CancelTimer(id);  // already fired: nothing happens
    factory.CancelTimer(0);
}

TEST_F(TimerFactoryTest, CancelAndStopReleaseWithoutFiring) {
    const uint32_t a = factory.SetupTimer(observer, 50, false);
    EXPECT_NE(factory.SetupTimer(observer, 60, true), 0u);
    EXPECT_NE(factory.SetupTimer(observer, 70, false), 0u);
    // One reference of the fixture plus one for each of three pending timers. The cancel drops one
    // and Stop the other two.
    EXPECT_EQ(observer->Refs(), 4);
    factory.CancelTimer(a);
    EXPECT_EQ(observer->Refs(), 3);
    factory.Stop();
    EXPECT_EQ(observer->Refs(), 1);
    // Moves past all three expiries, so any timer left behind would now be due.
    clock.Advance(1000);
    EXPECT_TRUE(observer->Fired().empty());
    ASSERT_TRUE(factory.Start(false));  // can start again
}
