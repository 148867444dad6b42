/*
 * Checks the tick count against the wall clock, a test clock that switches between real and set
 * time, the shortest sleeps, and the shape of the time string. The checks on real time use loose
 * or one-sided bounds, so a slow machine does not fail them.
 */
#include "liveaudio/transport/ProTime.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <regex>

#include "liveaudio/transport/ProClock.h"

TEST(ProTime, TickCountReadsMillisecondsSince1970AndNeverGoesBack) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const uint64_t wall = static_cast<uint64_t>(tv.tv_sec) * 1000u;
    const uint64_t a = ProGetTickCount();
    const uint64_t b = ProGetTickCount();
    EXPECT_LE(a, b);
    // Close to the wall clock (within a day: the offset is fixed at first use).
    EXPECT_LT(a > wall ? a - wall : wall - a, 86400000u);
}

TEST(ProTime, TestClockMovesOnlyWhenAdvanced) {
    CProTestClock clock;
    EXPECT_FALSE(clock.IsVirtual());
    // 1000000000000 ms after 1970 falls in 2001, so a larger reading shows that the clock still
    // follows real time.
    EXPECT_GT(clock.GetTickCount(), 1000000000000u);
    clock.Set(5000);
    EXPECT_TRUE(clock.IsVirtual());
    EXPECT_EQ(clock.GetTickCount(), 5000u);
    clock.Advance(180000);
    EXPECT_EQ(clock.GetTickCount(), 185000u);
    EXPECT_GT(ProGetTickCount(), 1000000000000u);  // the real clock is not touched
    clock.Clear();
    EXPECT_GT(clock.GetTickCount(), 1000000000000u);
    EXPECT_GT(ProRealClock()->GetTickCount(), 1000000000000u);
    EXPECT_FALSE(ProRealClock()->IsVirtual());
}

TEST(ProTime, SleepZeroReturnsAndSleepWaitsRealTime) {
    ProSleep(0);
    timespec a{}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    ProSleep(1);
    clock_gettime(CLOCK_MONOTONIC, &b);
    // The nanosecond difference may be negative: from 1 s 999900000 ns to 2 s 1000000 ns this is
    // 1000000 - 998900 = 1100 microseconds.
    const long long us = (b.tv_sec - a.tv_sec) * 1000000LL + (b.tv_nsec - a.tv_nsec) / 1000;
    EXPECT_GE(us, 1000);
}

TEST(ProTime, LocalTimeStringHasTheFixedShape) {
    std::string text;
    ProGetLocalTimeString(text);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}\.\d{2}\.\d{2} --- \d{2}:\d{2}:\d{2})")))
        << text;
}
