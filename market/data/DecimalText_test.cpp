/*
 * Checks that DecimalText drops the minus sign from numbers that print as zero and leaves other
 * texts alone, through format, fixed2 and withoutNegativeZeros.
 */
#include "market/data/DecimalText.h"

#include <gtest/gtest.h>

namespace {

TEST(DecimalText, NothingShowsNoSign) {
    struct Case {
        const char* format;
        double a, b;
        const char* want;
    };
    // The printed digits decide, not the value: -0.004 prints as zero and loses its sign, while
    // -0.005001 rounds to -0.01 and keeps it.
    const Case cases[] = {
        {"%.2f", -0.004, 0, "0.00"},
        {"%.2f", -0.0, 0, "0.00"},
        {"%.2f", -0.005001, 0, "-0.01"},
        {"%.2f", -12.5, 0, "-12.50"},
        {"%.2f", 0.004, 0, "0.00"},
        {"%.2f%%", -0.0001, 0, "0.00%"},
        {"%.2f/%.2f%%", -0.0012, -0.1, "0.00/-0.10%"},
        {"%.2f/%.2f%%", -0.0012, -0.0001, "0.00/0.00%"},
        {"%.2f/--", -0.001, 0, "0.00/--"},
        {"开:%.2f", -0.001, 0, "开:0.00"},
        {"%.0f", -0.2, 0, "0"},
        {"%.2f", -100.0, 0, "-100.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalText::format(c.format, c.a, c.b), c.want) << c.format << " " << c.a;
    EXPECT_EQ(DecimalText::fixed2(-0.001), "0.00");
}

TEST(DecimalText, OtherTextsStayAsTheyAre) {
    // Dashes without a digit behind them, or between digits as in dates, must survive.
    for (const char* text : {"--", "-", "a-b", "2014-12-15", "10-00", "-1.00", "+0.00%"})
        EXPECT_EQ(DecimalText::withoutNegativeZeros(text), text);
    EXPECT_EQ(DecimalText::withoutNegativeZeros("x -0.00 y -0.50"), "x 0.00 y -0.50");
}

}  // namespace
