/*
 * Checks which colour texts are accepted, how their channels are read, and what the one-colour
 * pictures contain. The text cases run from a table through RGBWithHexString, and the later tests
 * cover the colour and picture helpers built on top.
 */
#include "core/util/ColorHelper.h"

#include <gtest/gtest.h>

#include "platform/render/Surface.h"

using namespace platform;

namespace {

TEST(ColorHelper, HexTexts) {
    // For rows with ok false the three channel values are not compared.
    struct Case {
        const char* text;
        bool ok;
        int r, g, b;
    } cases[] = {
        {" #ff8800 ", true, 255, 136, 0}, {"0XFF8800", true, 255, 136, 0},
        {"0x#ff8800", true, 255, 136, 0}, {"FF8800", true, 255, 136, 0},
        {"\n#1G2h3Z\t", true, 1, 2, 3},  // a pair stops at its first non-digit
        {"#ZZ0000", true, 0, 0, 0},      // no digit in a pair: 0
        {"#FFF", false, 0, 0, 0},         {"#FF88001", false, 0, 0, 0},
        {"12345", false, 0, 0, 0},        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto m = ColorHelper::RGBWithHexString(c.text, 0.5f);
        // The text is printed on failure, since the loop itself does not tell which row failed.
        ASSERT_EQ(m != nullptr, c.ok) << c.text;
        if (!m) continue;
        EXPECT_EQ(m->R, c.r) << c.text;
        EXPECT_EQ(m->G, c.g) << c.text;
        EXPECT_EQ(m->B, c.b) << c.text;
        EXPECT_EQ(m->alpha, 0.5f);
    }
    colorModel fresh;
    EXPECT_EQ(fresh.R + fresh.G + fresh.B, 0);
    EXPECT_EQ(fresh.alpha, 0);
}

TEST(ColorHelper, Colours) {
    // A refused text gives alpha 0 even though 1 was asked for.
    EXPECT_EQ(ColorHelper::colorWithHexString("#FFF", 1), Color(0, 0, 0, 0));
    EXPECT_TRUE(ColorHelper::colorWithHexString("#FF8800", 1).nearly(Color::rgb(255, 136, 0)));
    // 0.25 is exact in both float and double, so plain equality works.
    EXPECT_EQ(ColorHelper::colorWithHexString("000000", 0.25f).a, 0.25);
}

TEST(ColorImage, OneColourPictures) {
    auto img = ColorImage::imageWithColor(Color::red().withAlpha(0.5), {20, 10});
    EXPECT_EQ(img->size(), Size(20, 10));
    EXPECT_EQ(img->scale(), 1);
    // This is the last pixel of a 20 x 10 picture at scale 1, so the fill is seen to reach the far
    // corner.
    EXPECT_TRUE(img->bitmap().colorAt(19, 9).nearly(Color::red().withAlpha(0.5), 0.01));
    auto dot = ColorImage::imageWithColor(Color::blue());
    EXPECT_EQ(dot->size(), Size(1, 1));
    EXPECT_TRUE(dot->bitmap().colorAt(0, 0).nearly(Color::blue()));
}

}  // namespace
