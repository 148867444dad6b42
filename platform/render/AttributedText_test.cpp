/*
 * Checks offset conversion on characters of one, three and four bytes, then how overlapping,
 * clamped and appended spans come out as runs.
 */
#include "platform/render/AttributedText.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AttributedText, Utf16Offsets) {
    std::string s =
        "a\xe4\xb8\xad\xf0\x9f\x98\x80"
        "b";  // a 中 😀 b
    EXPECT_EQ(utf16Length(s), 5u);
    EXPECT_EQ(utf8OffsetOfUtf16(s, 0), 0u);
    EXPECT_EQ(utf8OffsetOfUtf16(s, 1), 1u);
    EXPECT_EQ(utf8OffsetOfUtf16(s, 2), 4u);
    EXPECT_EQ(utf8OffsetOfUtf16(s, 3), 4u);  // inside the surrogate pair: start of the emoji
    EXPECT_EQ(utf8OffsetOfUtf16(s, 4), 8u);
    EXPECT_EQ(utf8OffsetOfUtf16(s, 99), s.size());
}

TEST(AttributedText, RunsSplitAndMerge) {
    AttributedText t("价格: 12.50 元", Font::system(14), Color::black());
    // Two characters, colon, space, five for the number, space and one character make 11, though
    // the UTF-8 text is longer.
    ASSERT_EQ(t.length(), 11u);
    t.setColor({4, 5}, Color::red());
    t.setFont({4, 5}, Font::boldSystem(16));
    t.setColor({9, 100}, Color::gray());  // clamped to the end
    t.setColor({50, 2}, Color::blue());   // outside: ignored
    auto runs = t.runs();
    // The colour and font spans share the borders 4 and 9, so the cuts are 0, 4, 9 and 11.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].range, (TextRange{0, 4}));
    EXPECT_EQ(runs[0].color, Color::black());
    EXPECT_EQ(runs[1].range, (TextRange{4, 5}));
    EXPECT_EQ(runs[1].font, Font::boldSystem(16));
    EXPECT_EQ(runs[1].color, Color::red());
    EXPECT_EQ(runs[2].range, (TextRange{9, 2}));
    EXPECT_EQ(runs[2].color, Color::gray());
}

TEST(AttributedText, AppendKeepsEachPartsAttributes) {
    AttributedText a("红", Font::system(12), Color::red());
    AttributedText b("蓝色", Font::system(20), Color::blue());
    // Counted in b's own units; after the append this span lies at {2, 1}.
    b.setUnderline({1, 1});
    a.append(b);
    EXPECT_EQ(a.text(), "红蓝色");
    auto runs = a.runs();
    // Both parts of b share font and colour; the underline alone keeps them apart.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].color, Color::red());
    EXPECT_EQ(runs[1].color, Color::blue());
    EXPECT_EQ(runs[1].font.size, 20);
    EXPECT_FALSE(runs[1].underline);
    EXPECT_TRUE(runs[2].underline);
}

}  // namespace
}  // namespace platform
