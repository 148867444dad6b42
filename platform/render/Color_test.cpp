/*
 * Checks hex parsing against a table of accepted and rejected texts, then the factories and text
 * output, using nearly where a tolerance of half an 8-bit step is enough.
 */
#include "platform/render/Color.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Color, HexStrings) {
    struct Case {
        const char* text;
        std::optional<Color> want;
    } cases[] = {
        {"#FF0000", Color::red()},
        {"00ff00", Color::green()},
        {"0x0000FF", Color::blue()},
        {"#fff", Color::white()},
        {"#80000000", Color(0, 0, 0, 128 / 255.0)},
        {"#12345", std::nullopt},
        {"#GG0000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = Color::fromHexString(c.text);
        // A mismatch ends the test here, so *c.want below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_TRUE(got->nearly(*c.want)) << c.text << " " << *got;
        }
    }
}

TEST(Color, ConstructorsAndText) {
    EXPECT_TRUE(Color::rgb(255, 128, 0).nearly(Color(1, 128 / 255.0, 0)));
    EXPECT_EQ(Color::hex(0x1e90ff).toHex(), 0x1e90ffu);
    EXPECT_EQ(Color::hex(0xABCDEF).toString(), "#ABCDEF");
    // Alpha 0.5 scales to 127.5 and rounds to 128, printed as 80 after the colour digits.
    EXPECT_EQ(Color::black().withAlpha(0.5).toString(), "#00000080");
    EXPECT_TRUE(Color::clear().isClear());
    EXPECT_EQ(Color(), Color::clear());
    EXPECT_TRUE(Color::white(0.5).nearly(Color::gray()));
}

}  // namespace
}  // namespace platform
