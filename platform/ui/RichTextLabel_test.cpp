/*
 * Checks that the measured height of a rich-text label follows its line breaks, its width and
 * empty markup.
 */
#include "platform/ui/RichTextLabel.h"

#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"

namespace platform {
namespace {

TEST(RichTextLabel, OneBreakMakesTwoLinesAndTheHeightFollows) {
    UiTestScope t;
    RichTextLabel one(Rect{10, 10, 300, 16});
    one.setMarkup("<font>看多</font>");
    RichTextLabel two(Rect{10, 10, 300, 16});
    two.setMarkup("<font>看多<br>看空</font>");
    EXPECT_EQ(two.plainText(), "看多\n看空");
    const double h1 = one.optimumSize().height;
    const double h2 = two.optimumSize().height;
    EXPECT_GT(h1, 10);
    // The tolerance is half a line, so two lines may measure from 1.5 to 2.5 times h1; line
    // spacing need not be exact.
    EXPECT_NEAR(h2, 2 * h1, h1 * 0.5);
    EXPECT_EQ(two.optimumSize().width, 300);
    // A long text wraps at the width: a narrower label needs more height.
    RichTextLabel narrow(Rect{0, 0, 60, 16});
    narrow.setMarkup("<font>支撑一千二百八十，阻力一千三百一十</font>");
    EXPECT_GT(narrow.optimumSize().height, 2 * h1);
    RichTextLabel empty(Rect{0, 0, 60, 16});
    empty.setMarkup("<font></font>");
    // Empty text needs no height at all, not the height of one line.
    EXPECT_EQ(empty.optimumSize().height, 0);
}

}  // namespace
}  // namespace platform
