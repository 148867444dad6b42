// The spare Utils operations that need the view system.
#include "core/ui/UtilsSpareViews.h"

#include <gtest/gtest.h>

#include "core/util/UtilsSpare.h"
#include "platform/ui/Screen.h"

TEST(UtilsSpare, ScreenSizeClass) {
    // The main screen is shared by the tests of the process, so its size and scale are kept here
    // and put back at the end.
    auto& screen = platform::Screen::main();
    const auto size = screen.size();
    const double scale = screen.scale();
    // Holds only if the screen starts at 640 x 1136 pixels.
    EXPECT_EQ(Utils::getScreenCGRectSize(), (platform::Size{320, 568}));
    screen.setSize({320, 480});
    EXPECT_EQ(Utils::getScreenCGRectSize(), (platform::Size{320, 480}));
    screen.setSize(size);
    screen.setScale(scale);
}

TEST(UtilsSpare, ViewPictureAndCrop) {
    platform::View view({10, 20, 4, 2});
    view.setBackgroundColor(platform::Color(1, 0, 0, 1));
    auto picture = Utils::getImageFromView(view);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (platform::Size{4, 2}));
    // 4 x 2 points at one pixel a point make 8 pixels, one element each.
    EXPECT_EQ(picture->bitmap().pixels.size(), 8u);

    auto cropped = Utils::croppingImageWithSize(picture, {2, 2});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), (platform::Size{2, 2}));
    // A null picture gives null back.
    EXPECT_FALSE(Utils::croppingImageWithSize(nullptr, {2, 2}));
}
