/*
 * Checks the time texts, address choice, key lookup and network answer of Utils. The time tests
 * share a fixture whose loop supplies "now", and they force the device's time zone, so results
 * depend neither on the machine's clock nor on its zone. A typical case builds an instant from
 * calendar fields with instantAt, turns it into text and compares what Utils makes of it. Zone and
 * reachability are forced through static calls that outlast a test, so they are reset afterwards.
 */
#include "core/util/Utils.h"

#include <gtest/gtest.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/Reachability.h"

namespace {

// Reads the fields as local time in the given zone and returns seconds since 1970; the device's
// zone plays no part.
double instantAt(const char* zone, int y, int mo, int d, int h, int mi, int s = 0) {
    platform::DateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    return platform::Dates::fromComponents(c, zone);
}

// Cuts the fraction, giving the whole-second text that the time functions are fed.
std::string text(double t) {
    return std::to_string(static_cast<int64_t>(t));
}

class UtilsTime : public ::testing::Test {
  protected:
    // Runs after each test of the fixture, failed ones included, so a forced zone is not carried
    // into the next test.
    void TearDown() override { platform::Dates::setDeviceTimeZoneForTesting(""); }
    platform::TestLoop loop_;
};

struct AgoCase {
    int t[6];  // local time of the message
    int n[6];  // local "now"
    const char* expected;
};

// The rows show that calendar days decide, not spans of 24 hours: 28 February 06:00 to 1 March
// 12:00 is 30 hours and still 昨天, while 8 June 23:00 to 10 June 01:00 is only 26 hours but two
// dates apart and gets a date. Ten days back is written without the year, forty days back with it.
// The February rows cover a common year and a leap year.
const AgoCase kAgoCases[] = {
    {{2015, 6, 10, 11, 59, 30}, {2015, 6, 10, 12, 0, 0}, "刚刚"},
    {{2015, 6, 10, 11, 55, 0}, {2015, 6, 10, 12, 0, 0}, "5分钟前"},
    {{2015, 6, 10, 15, 10, 10}, {2015, 6, 10, 18, 30, 20}, "今天 15:10"},
    {{2015, 6, 9, 23, 0, 0}, {2015, 6, 10, 1, 30, 0}, "昨天 23:00"},
    {{2015, 2, 28, 6, 0, 0}, {2015, 3, 1, 12, 0, 0}, "昨天 06:00"},
    {{2016, 2, 29, 6, 0, 0}, {2016, 3, 1, 12, 0, 0}, "昨天 06:00"},
    {{2014, 12, 31, 22, 15, 0}, {2015, 1, 1, 9, 0, 0}, "昨天 22:15"},
    {{2015, 6, 8, 23, 0, 0}, {2015, 6, 10, 1, 0, 0}, "6/8 23:00"},
    {{2015, 6, 10, 8, 5, 0}, {2015, 6, 20, 12, 0, 0}, "6/10 08:05"},
    {{2015, 5, 11, 9, 0, 0}, {2015, 6, 20, 12, 0, 0}, "2015/5/11"},
    {{2013, 6, 20, 12, 0, 0}, {2015, 6, 20, 12, 0, 0}, "2013/6/20"},
};

}  // namespace

TEST_F(UtilsTime, TimeAgoTextsInSeveralZones) {
    for (const char* zone : {"Asia/Shanghai", "America/New_York", "UTC"}) {
        platform::Dates::setDeviceTimeZoneForTesting(zone);
        for (const AgoCase& c : kAgoCases) {
            // Message and "now" are built in the same zone the device is set to, so the local
            // fields, and with them the expected text, are the same in each zone.
            double t = instantAt(zone, c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5]);
            loop_.clock().setUnixTime(instantAt(zone, c.n[0], c.n[1], c.n[2], c.n[3], c.n[4], c.n[5]));
            EXPECT_EQ(Utils::calcCreateTime(text(t)), c.expected) << zone << " " << c.expected;
        }
    }
}

TEST_F(UtilsTime, SameMomentReadsDifferentlyByZone) {
    // In Shanghai, eight hours ahead of UTC, midnight lies between the two moments. In UTC they
    // are 15:00 and 17:30 on 9 June, the same day, hence 今天.
    double t = instantAt("Asia/Shanghai", 2015, 6, 9, 23, 0);
    loop_.clock().setUnixTime(instantAt("Asia/Shanghai", 2015, 6, 10, 1, 30));
    platform::Dates::setDeviceTimeZoneForTesting("Asia/Shanghai");
    EXPECT_EQ(Utils::calcCreateTime(text(t)), "昨天 23:00");
    platform::Dates::setDeviceTimeZoneForTesting("UTC");
    EXPECT_EQ(Utils::calcCreateTime(text(t)), "今天 15:00");
}

TEST_F(UtilsTime, NonNumericTimeIsTheStartOf1970) {
    // Text that is no number counts as 0 seconds. UTC is needed for the expected date: a zone west
    // of it would show 31 December 1969.
    platform::Dates::setDeviceTimeZoneForTesting("UTC");
    loop_.clock().setUnixTime(instantAt("UTC", 2015, 6, 10, 12, 0));
    EXPECT_EQ(Utils::calcCreateTime("abc"), "1970/1/1");
    EXPECT_EQ(Utils::createAllTime(""), "1970/01/01 00:00");
}

TEST_F(UtilsTime, FixedDateTexts) {
    platform::Dates::setDeviceTimeZoneForTesting("UTC");
    // 15:05 in Shanghai is 07:05 in UTC, the device's zone here. The StringWithTime pair is
    // expected to keep Shanghai time, the other two to follow the device. The last day of 2012
    // also belongs to the first ISO week of 2013, so a week-based year would show up.
    double t = instantAt("Asia/Shanghai", 2012, 12, 31, 15, 5);
    EXPECT_EQ(Utils::StringWithTime(text(t)), "2012-12-31 15:05");
    EXPECT_EQ(Utils::StringWithTimeBir(text(t)), "2012-12-31");
    EXPECT_EQ(Utils::createAllTime(text(t)), "2012/12/31 07:05");
    EXPECT_EQ(Utils::calcCreateAllTime(text(t)), "201212310705");
    // This moment is 16:30 on 31 December 2012 in UTC, so using the device's zone would change
    // even the year.
    EXPECT_EQ(Utils::StringWithTime(text(instantAt("Asia/Shanghai", 2013, 1, 1, 0, 30))),
              "2013-01-01 00:30");
}

TEST_F(UtilsTime, NowTextsComeFromTheLoopClock) {
    // The half second shows in the millisecond text as 500 and is dropped from the seconds text.
    // The .9 below shows that the fraction is cut, not rounded.
    loop_.clock().setUnixTime(1700000000.5);
    EXPECT_EQ(Utils::getNowTime(), "1700000000500");
    EXPECT_EQ(Utils::getNowTimestamp(), "1700000000");
    EXPECT_EQ(Utils::dateChange1970(1700000000.9), "1700000000");
}

TEST(Utils, SystemVersionIsWrittenWithSixDecimals) {
    std::string v = Utils::systemVersion();
    // Six decimals and the point take seven characters, so more than seven means a digit before
    // the point; it also keeps the index below in range.
    ASSERT_GT(v.size(), 7u);
    EXPECT_EQ(v[v.size() - 7], '.');
}

TEST(Utils, PickingTheIPAddress) {
    using Map = Utils::AddressMap;
    EXPECT_EQ(Utils::pickIPAddress(std::nullopt, true), "0.0.0.0");
    Map cellular{{"pdp_ip0/ipv4", "10.1.2.3"}, {"pdp_ip0/ipv6", "fe80::1"}};
    EXPECT_EQ(Utils::pickIPAddress(cellular, true), "10.1.2.3");
    EXPECT_EQ(Utils::pickIPAddress(cellular, false), "fe80::1");
    // The interface outranks the address family: en0 has only an IPv6 address, yet it wins
    // although IPv4 is preferred.
    Map both{{"en0/ipv6", "fe80::2"}, {"pdp_ip0/ipv4", "10.1.2.3"}};
    EXPECT_EQ(Utils::pickIPAddress(both, true), "fe80::2");  // en0 before pdp_ip0
    Map desktop{{"eth0/ipv6", "fd00::2"}, {"eth0/ipv4", "192.0.2.2"}};
    EXPECT_EQ(Utils::pickIPAddress(desktop, true), "192.0.2.2");
    EXPECT_EQ(Utils::pickIPAddress(desktop, false), "fd00::2");
}

// A missing key and a key without a value both give the empty text, so a caller cannot tell them
// apart.
TEST(Utils, ComponString) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {R"({"code":"600000","name":"浦发银行"})", "code", "600000"},
        {R"({"code":"600000","name":"浦发银行"})", "price", ""},
        {R"([{"code":"1"},{"code":"2"}])", "code", "2"},  // the last match wins
        {R"({"time":"10:30"})", "time", "10"},            // cut at ":"
        {R"({"code"})", "code", ""},
        {"", "code", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::componString(c.text, c.key), c.value) << c.text;
}

TEST(Utils, NetworkAvailabilityFollowsReachability) {
    platform::Reachability::setForcedForTesting(false);
    EXPECT_FALSE(Utils::netWorkAvailable());
    platform::Reachability::setForcedForTesting(true);
    EXPECT_TRUE(Utils::netWorkAvailable());
    // Comes last to lift the forced answer, which would otherwise stay in force for later tests.
    platform::Reachability::setForcedForTesting(std::nullopt);
    Utils::netWorkAvailable();  // the real routing table: any answer, no crash
}

TEST_F(UtilsTime, TimesWrittenWithSixDecimalsReadAsWholeSeconds) {
    platform::Dates::setDeviceTimeZoneForTesting("Asia/Shanghai");
    double n = instantAt("Asia/Shanghai", 2015, 6, 10, 12, 0);
    loop_.clock().setUnixTime(n);
    // This array hides the helper text() for the rest of the test.
    char text[64];
    // The message is 300.75 seconds old; cut to a whole second it is 301 seconds old, five full
    // minutes either way.
    std::snprintf(text, sizeof text, "%f", n - 300.75);
    EXPECT_EQ(Utils::calcCreateTime(text), "5分钟前");
    std::snprintf(text, sizeof text, "%f", instantAt("Asia/Shanghai", 2015, 6, 9, 23, 0) + 0.5);
    EXPECT_EQ(Utils::calcCreateTime(text), "昨天 23:00");
}
