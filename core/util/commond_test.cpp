/*
 * Checks the amount texts at their unit limits, then dates, settings, digest and float comparison
 * under a forced time zone and a hand-set clock.
 */
#include "core/util/commond.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"

TEST(commond, ChangePrice) {
    // The rows sit on both sides of a limit: 10000000 is still counted in 万, one more switches to
    // 千万.
    struct Case {
        float amount;
        const char* text;
    } cases[] = {
        {10000, "0万"},       {10001, "1万"},      {15000, "2万"},     {25000, "2万"},
        {10000000, "1000万"}, {10000001, "1千万"}, {150000000, "2亿"}, {0, "0万"},
    };
    for (const auto& c : cases) EXPECT_EQ(commond::changePrice(c.amount), c.text) << c.amount;
}

TEST(commond, DatesAndSettings) {
    platform::TestDataDir dir;
    platform::TestLoop loop;
    platform::Dates::setDeviceTimeZoneForTesting("Asia/Shanghai");
    auto t = commond::dateFromString("2015-01-02");
    ASSERT_TRUE(t);
    auto c = commond::dateComponentsWithDate(t);
    EXPECT_EQ(c.year, 2015);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.hour, 0);
    EXPECT_FALSE(commond::dateFromString("2015/01/02"));
    // One hour past local midnight, so the missing time must be read from the clock as hour 1.
    loop.clock().setUnixTime(*t + 3600);
    EXPECT_EQ(commond::dateComponentsWithDate(std::nullopt).hour, 1);
    platform::Dates::setDeviceTimeZoneForTesting("");

    commond::setUserDefaults("v", "k");
    EXPECT_TRUE(commond::getUserDefaults("k").equalsString("v"));
    EXPECT_EQ(commond::md5HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(commond::isEqualWithFloat(3.2f, 3.9f, 1));
    // Cut to 3 and 5, the values differ by exactly 2, and the difference must be below the delta.
    EXPECT_FALSE(commond::isEqualWithFloat(3.0f, 5.0f, 2));
}
