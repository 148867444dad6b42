#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoopAsio.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/Timer.h"

namespace platform {
namespace {

TEST(RunLoop, PostedCallsRunInOrder) {
    TestLoop t;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) t.loop().post([&seen, i] { seen.push_back(i); });
    EXPECT_TRUE(seen.empty());
    EXPECT_GE(t.runUntilIdle(), 5u);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(RunLoop, ScheduledCallsFireInDeadlineOrderAndCanBeCancelled) {
    TestLoop t;
    std::string order;
    t.loop().schedule(seconds(3), [&] { order += "c"; });
    t.loop().schedule(seconds(1), [&] { order += "a"; });
    auto cancelled = t.loop().schedule(seconds(2), [&] { order += "X"; });
    t.loop().schedule(seconds(2), [&] { order += "b"; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    t.advance(milliseconds(999));
    EXPECT_EQ(order, "");
    t.advance(seconds(5));
    EXPECT_EQ(order, "abc");
}

TEST(RunLoop, TimersScheduledByFiredTimersInsideTheWindowAlsoFire) {
    TestLoop t;
    std::vector<double> at;
    auto start = t.clock().now();
    auto mark = [&] {
        at.push_back(std::chrono::duration<double>(t.clock().now() - start).count());
    };
    t.loop().schedule(seconds(1), [&] {
        mark();
        t.loop().schedule(seconds(1), [&] {
            mark();
            t.loop().schedule(seconds(5), mark);  // beyond the window
        });
    });
    t.advance(seconds(3));
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0}));
    t.advance(seconds(4));
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0, 7.0}));
}

TEST(RunLoop, ThirtySecondTimeoutInVirtualTime) {
    TestLoop t;
    bool timedOut = false;
    Timer::scheduledTimer(seconds(30), false, [&] { timedOut = true; });
    t.advance(seconds(29));
    EXPECT_FALSE(timedOut);
    t.advance(seconds(1));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(t.loop().pendingTimerCount(), 0u);
}

TEST(Timer, RepeatingTimerFiresOnItsGridUntilInvalidated) {
    TestLoop t;
    int fired = 0;
    auto timer = Timer::scheduledTimer(seconds(15), true, [&](Timer& tm) {
        if (++fired == 3) tm.invalidate();
    });
    t.advance(seconds(14));
    EXPECT_EQ(fired, 0);
    t.advance(seconds(1));
    EXPECT_EQ(fired, 1);
    t.advance(seconds(60));
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(t.loop().pendingTimerCount(), 0u);
}

TEST(Timer, ZeroIntervalRunsAtTheMinimumInterval) {
    TestLoop t;
    int fired = 0;
    auto timer = Timer::scheduledTimer(Duration::zero(), true, [&] { ++fired; });
    EXPECT_EQ(timer->interval(), RunLoop::kMinimumInterval);
    t.runUntilIdle();
    EXPECT_EQ(fired, 0);
    t.advance(milliseconds(10));
    EXPECT_EQ(fired, 10);
    timer->invalidate();
    t.advance(milliseconds(10));
    EXPECT_EQ(fired, 10);
}

TEST(Timer, FireAndSetFireDate) {
    TestLoop t;
    int fired = 0;
    auto oneShot = Timer::scheduledTimer(seconds(10), false, [&] { ++fired; });
    oneShot->fire();  // fires now; a one-shot timer is then done
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(oneShot->isValid());
    t.advance(seconds(20));
    EXPECT_EQ(fired, 1);

    auto moved = Timer::scheduledTimer(seconds(10), false, [&] { ++fired; });
    moved->setFireDate(t.clock().now() + seconds(2));
    t.advance(seconds(2));
    EXPECT_EQ(fired, 2);
}

TEST(Timer, LoopKeepsAValidTimerAliveAndReleasesItWhenDone) {
    TestLoop t;
    std::weak_ptr<Timer> weak;
    int fired = 0;
    weak = Timer::scheduledTimer(seconds(1), false, [&] { ++fired; });
    EXPECT_FALSE(weak.expired());
    t.advance(seconds(1));
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(weak.expired());
}

TEST(RunLoop, PostFromAnotherThreadWakesRun) {
    RunLoop loop;  // real clock
    std::atomic<int> value{0};
    std::thread worker([&] {
        loop.post([&] {
            value = 42;
            loop.stop();
        });
    });
    loop.run();
    worker.join();
    EXPECT_EQ(value.load(), 42);
}

TEST(RunLoop, RealClockTimerWakesBlockedRun) {
    RunLoop loop;
    bool fired = false;
    loop.schedule(milliseconds(5), [&] {
        fired = true;
        loop.stop();
    });
    loop.run();
    EXPECT_TRUE(fired);
}

// A call that a handler schedules before every other wakes the loop when it is due, not at
// the later one's time.
TEST(RunLoop, RealClockTimerScheduledByAHandlerWakesRunFirst) {
    RunLoop loop;
    std::vector<std::string> fired;
    loop.schedule(seconds(30), [&] {
        fired.push_back("late");
        loop.stop();
    });
    loop.post([&] {
        loop.schedule(milliseconds(5), [&] {
            fired.push_back("early");
            loop.stop();
        });
    });
    loop.run();
    EXPECT_EQ(fired, std::vector<std::string>{"early"});
}

TEST(RunLoop, RunOnceInsideAHandlerLetsWaitingEventsThrough) {
    TestLoop t;
    std::vector<std::string> log;
    t.loop().post([&] {
        log.push_back("job start");
        t.loop().post([&] { log.push_back("waiting event"); });
        for (int frame = 0; frame < 3; ++frame) t.loop().runOnce();
        log.push_back("job end");
    });
    t.loop().post([&] { log.push_back("queued before"); });
    t.runUntilIdle();
    EXPECT_EQ(log,
              (std::vector<std::string>{"job start", "queued before", "waiting event", "job end"}));
}

TEST(RunLoop, RunOnceNestedInsideARunningLoop) {
    RunLoop loop;  // real clock, driven by run()
    std::vector<std::string> log;
    loop.post([&] {
        log.push_back("job");
        loop.post([&] { log.push_back("inner"); });
        loop.schedule(Duration::zero(), [&] { log.push_back("due"); });
        while (log.size() < 3) loop.runOnce();
        loop.stop();
    });
    loop.run();
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "job");
}

TEST(RunLoop, EndOfTurnCallsRunOnceAfterTheTurnsHandlers) {
    TestLoop t;
    std::vector<std::string> log;
    t.loop().post([&] {
        log.push_back("a");
        t.loop().atEndOfTurn([&] {
            log.push_back("end 1");
            // Given while the calls run: the end of the next turn.
            t.loop().atEndOfTurn([&] { log.push_back("next end"); });
        });
        t.loop().atEndOfTurn([&] { log.push_back("end 2"); });
    });
    t.loop().post([&] { log.push_back("b"); });
    t.loop().runOnce();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "end 1", "end 2"}));
    t.loop().runOnce();
    EXPECT_EQ(log.back(), "next end");
    const uint64_t activity = t.loop().activityCount();
    t.loop().atEndOfTurn([] {});
    t.runUntilIdle();
    EXPECT_EQ(t.loop().activityCount(), activity);  // not counted as work
}

TEST(RunLoop, EndOfTurnCallFromAnotherThreadWakesRun) {
    RunLoop loop;  // real clock
    std::atomic<bool> turning{false}, ran{false}, timedOut{false};
    loop.post([&] { turning = true; });
    // Only bounds a hang: the call must come long before.
    loop.schedule(seconds(30), [&] {
        timedOut = true;
        loop.stop();
    });
    std::thread worker([&] {
        while (!turning) std::this_thread::yield();
        loop.atEndOfTurn([&] {
            ran = true;
            loop.stop();
        });
    });
    loop.run();
    worker.join();
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(timedOut.load());
}

TEST(RunLoop, RunUntilWaitsForACondition) {
    RunLoop loop;
    int n = 0;
    std::thread worker([&] { loop.post([&] { n = 1; }); });
    EXPECT_TRUE(loop.runUntil([&] { return n == 1; }, seconds(30)));
    worker.join();
    EXPECT_FALSE(loop.runUntil([] { return false; }, milliseconds(20)));
}

TEST(RunLoop, ActivityCountsTheCallsThatDidWork) {
    TestLoop t;
    RunLoop& loop = t.loop();
    EXPECT_EQ(loop.activityCount(), 0u);
    for (int i = 0; i < 3; ++i) loop.post([] {});
    t.runUntilIdle();
    EXPECT_EQ(loop.activityCount(), 3u);  // the posted calls, not the drain that ran them

    loop.schedule(seconds(1), [] {});
    loop.schedule(seconds(2), [] {}).cancel();
    bool looked = false;
    loop.scheduleQuiet(seconds(1), [&] { looked = true; });
    t.advance(seconds(3));
    EXPECT_TRUE(looked);
    EXPECT_EQ(loop.activityCount(), 4u);  // the quiet call ran without counting

    auto timer = Timer::scheduledTimer(seconds(1), true, [] {});
    t.advance(seconds(3));
    timer->invalidate();
    EXPECT_EQ(loop.activityCount(), 7u);

    // A socket's handler runs on the loop's io_context.
    asio::post(ioContext(loop), [] {});
    asio::post(ioContext(loop), [] {});
    t.runUntilIdle();
    EXPECT_EQ(loop.activityCount(), 9u);
    t.advance(seconds(10));  // nothing waits: nothing counts
    EXPECT_EQ(loop.activityCount(), 9u);
}

TEST(Timer, QuietTimerKeepsItsGridWithoutCounting) {
    TestLoop t;
    RunLoop& loop = t.loop();
    int fired = 0;
    auto timer = Timer::scheduledTimer(seconds(1), true, [&] { ++fired; });
    t.advance(milliseconds(1500));
    timer->setQuiet(true);
    t.advance(milliseconds(2500));  // fires at 2 s, 3 s and 4 s, on the same grid
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(loop.activityCount(), 1u);
    timer->setQuiet(false);
    t.advance(seconds(1));
    EXPECT_EQ(fired, 5);
    EXPECT_EQ(loop.activityCount(), 2u);
    timer->invalidate();
}

TEST(RunLoop, ActivityLeavesOutTheLoopsOwnWakeUps) {
    RunLoop loop;  // real clock: wake-up posts, a waker timer and stop() are in play
    loop.schedule(std::chrono::hours(1), [] {});
    loop.post([&] {
        // A new earliest deadline re-arms the waker (its old wait ends, aborted).
        loop.schedule(std::chrono::minutes(30), [] {});
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    loop.runUntilIdle();  // what run() left: the aborted wait, the stop's wake-up
    EXPECT_EQ(loop.activityCount(), 2u);
    EXPECT_EQ(loop.pendingTimerCount(), 2u);
}

TEST(TestLoop, InstallsAFreshMainLoopAndRestoresThePrevious) {
    RunLoop* outer = &RunLoop::main();
    {
        TestLoop t;
        EXPECT_EQ(&RunLoop::main(), &t.loop());
        EXPECT_TRUE(RunLoop::main().clock().isVirtual());
    }
    EXPECT_EQ(&RunLoop::main(), outer);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A worker that reports back after its loop has ended: the call is dropped on the worker's
// thread, and nothing of the loop is touched (under AddressSanitizer a post into the freed
// loop was a use-after-free).
TEST(LoopHandle, PostAfterTheLoopEndedIsDropped) {
    auto loop = std::make_shared<RunLoop>(std::make_shared<VirtualClock>());
    std::shared_ptr<LoopHandle> handle = loop->handle();
    std::mutex mu;
    std::condition_variable cv;
    bool loopGone = false;
    std::atomic<int> ran{0};
    auto dropped = std::make_shared<int>(0);
    std::weak_ptr<int> droppedWatch = dropped;
    bool posted = true;
    std::thread worker([&, handle, dropped = std::move(dropped)]() mutable {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return loopGone; });
        posted = handle->post([&ran, dropped] { ++ran; });
        dropped.reset();
    });
    EXPECT_TRUE(handle->isOpen());
    loop.reset();
    EXPECT_FALSE(handle->isOpen());
    {
        std::lock_guard<std::mutex> lock(mu);
        loopGone = true;
    }
    cv.notify_one();
    worker.join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(droppedWatch.expired());  // the call's captures were released
}

TEST(LoopHandle, PostWhileTheLoopLivesRunsOnItsThread) {
    TestLoop t;
    std::shared_ptr<LoopHandle> handle = RunLoop::mainHandle();
    EXPECT_EQ(handle, t.loop().handle());
    std::atomic<bool> ran{false};
    std::thread worker([handle, &ran] { EXPECT_TRUE(handle->post([&ran] { ran = true; })); });
    worker.join();
    EXPECT_FALSE(ran.load());  // not on the worker: at the loop's next turn
    t.runUntilIdle();
    EXPECT_TRUE(ran.load());
}

// What a loop keeps goes with it, after its handle has closed; ids are never reused.
TEST(RunLoop, AttachmentsEndWithTheLoopAfterItsHandleClosed) {
    struct Probe {
        std::shared_ptr<LoopHandle> handle;
        bool* sawClosed;
        ~Probe() { *sawClosed = !handle->isOpen(); }
    };
    bool sawClosed = false;
    static const char key = 0;
    uint64_t firstId = 0;
    {
        RunLoop loop(std::make_shared<VirtualClock>());
        firstId = loop.id();
        Probe& probe = loop.attachment<Probe>(&key, [&] {
            return std::make_shared<Probe>(Probe{loop.handle(), &sawClosed});
        });
        EXPECT_EQ(&loop.attachment<Probe>(&key, [] { return std::shared_ptr<Probe>(); }), &probe);
        EXPECT_FALSE(sawClosed);
    }
    EXPECT_TRUE(sawClosed);
    RunLoop next(std::make_shared<VirtualClock>());
    EXPECT_NE(next.id(), firstId);
    EXPECT_EQ(next.attached(&key), nullptr);
}

}  // namespace
}  // namespace platform
