/*
 * Checks Dates against one fixed moment seen from several zones, then parsing, summer time,
 * rollover and the ends of the calendar. The fixture sets the device zone to Berlin, so calls
 * without a zone give the same results on any machine.
 */
#include "platform/foundation/Dates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

class DatesTest : public ::testing::Test {
  protected:
    void SetUp() override { Dates::setDeviceTimeZoneForTesting("Europe/Berlin"); }
    // The zone is global to the process, so it is put back for the tests that follow.
    void TearDown() override { Dates::setDeviceTimeZoneForTesting(""); }
};

// 2024-03-05 23:30:15 UTC, a Tuesday.
constexpr double kT = 1709681415.0;

// Late evening in UTC is already the next day in both zones: Berlin at +1 h reads 00:30:15 and
// Shanghai at +8 h reads 07:30:15.
TEST_F(DatesTest, SameMomentInDeviceZoneAndShanghai) {
    EXPECT_EQ(Dates::deviceTimeZone(), "Europe/Berlin");
    auto berlin = Dates::components(kT);
    EXPECT_EQ(berlin.year, 2024);
    EXPECT_EQ(berlin.month, 3);
    EXPECT_EQ(berlin.day, 6);
    EXPECT_EQ(berlin.hour, 0);
    EXPECT_EQ(berlin.minute, 30);
    EXPECT_EQ(berlin.second, 15);
    EXPECT_EQ(berlin.weekday, 4);  // Wednesday
    auto sh = Dates::components(kT, Dates::kShanghai);
    EXPECT_EQ(sh.day, 6);
    EXPECT_EQ(sh.hour, 7);
    EXPECT_EQ(Dates::format(kT, "yyyy-MM-dd HH:mm:ss"), "2024-03-06 00:30:15");
    EXPECT_EQ(Dates::format(kT, "yyyy-MM-dd HH:mm", Dates::kShanghai), "2024-03-06 07:30");
    EXPECT_EQ(Dates::format(kT, "M月d日 'at' h:mm a EEE", Dates::kShanghai),
              "3月6日 at 7:30 AM Wed");
    EXPECT_EQ(Dates::strftime(kT, "%Y/%m/%d %H:%M", "UTC"), "2024/03/05 23:30");
}

TEST_F(DatesTest, StartOfDayAndDayNumbersFollowTheZone) {
    double berlinMidnight = Dates::startOfDay(kT);
    EXPECT_EQ(Dates::format(berlinMidnight, "yyyy-MM-dd HH:mm:ss"), "2024-03-06 00:00:00");
    EXPECT_DOUBLE_EQ(kT - berlinMidnight, 30 * 60 + 15);
    double shMidnight = Dates::startOfDay(kT, Dates::kShanghai);
    EXPECT_DOUBLE_EQ(kT - shMidnight, 7.5 * 3600 + 15);
    // An hour earlier is 23:30:15 on March 5 in Berlin, so the day number drops by one.
    EXPECT_EQ(Dates::dayNumber(kT) - Dates::dayNumber(kT - 3600), 1);  // yesterday in Berlin
    EXPECT_EQ(Dates::utcOffset(kT, Dates::kShanghai), 8 * 3600);
}

TEST_F(DatesTest, ParseIsTheInverseOfFormat) {
    auto t = Dates::parse("2024-03-06 07:30:15", "yyyy-MM-dd HH:mm:ss", Dates::kShanghai);
    ASSERT_TRUE(t.has_value());
    EXPECT_DOUBLE_EQ(*t, kT);
    // Without separators, the digit limits alone split the fields.
    EXPECT_DOUBLE_EQ(*Dates::parse("20240306003015", "yyyyMMddHHmmss"), kT);
    // Each number is in range by itself; the calendar check refuses the date.
    EXPECT_FALSE(Dates::parse("2024-02-30", "yyyy-MM-dd").has_value());
    EXPECT_FALSE(Dates::parse("2024-03-06x", "yyyy-MM-dd").has_value());
    EXPECT_FALSE(Dates::parse("abc", "yyyy").has_value());
}

TEST_F(DatesTest, SummerTimeAndComponentsRoundTrip) {
    DateComponents c{2024, 7, 1, 12, 0, 0};
    double t = Dates::fromComponents(c);
    EXPECT_EQ(Dates::utcOffset(t), 2 * 3600);
    EXPECT_EQ(Dates::format(t, "HH:mm", "UTC"), "10:00");
    // Fields roll over like a calendar.
    DateComponents overflow{2024, 13, 32, 0, 0, 0};
    // Month 13 becomes January 2025, and its day 32 is February 1.
    EXPECT_EQ(Dates::format(Dates::fromComponents(overflow), "yyyy-MM-dd"), "2025-02-01");
}

// Times past the calendar's range are held at its ends: years 1 and 9999, UTC.
TEST_F(DatesTest, TimesOutOfRangeAreHeldAtTheCalendarsEnds) {
    const struct {
        double t;
        int year;
    } cases[] = {{9.3e15, 9999}, {1e300, 9999}, {INFINITY, 9999},      {-9.3e15, 1},
                 {-INFINITY, 1}, {NAN, 1970},   {253402300799.0, 9999}};
    for (const auto& c : cases) {
        // The year is checked in UTC because the last moment of 9999 already falls in the next
        // year in Shanghai.
        EXPECT_EQ(Dates::components(c.t, "UTC").year, c.year) << c.t;
        EXPECT_FALSE(Dates::format(c.t, "yyyy-MM-dd HH:mm", Dates::kShanghai).empty()) << c.t;
    }
}

}  // namespace
}  // namespace platform
