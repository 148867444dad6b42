/*
 * Feeds markup strings to RichTextMarkup::parse and compares the results with literals: one test
 * follows a nested, wrongly closed forecast text through components, plain text and drawn colours,
 * the other runs a table of odd inputs through plainText alone.
 */
#include "platform/render/RichTextMarkup.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RichTextMarkup, ForecastMarkupGivesComponentsAndColours) {
    auto m = RichTextMarkup::parse(
        "<font><span> <font color='#ff0000'>10:05&nbsp;&nbsp;</span></font>看多</font>");
    EXPECT_EQ(m.plainText(), " 10:05\u00a0\u00a0看多");
    ASSERT_EQ(m.components().size(), 3u);
    EXPECT_EQ(m.components()[0].tag, "span");
    EXPECT_EQ(m.components()[1].tag, "font");
    EXPECT_EQ(m.components()[1].attributes.at("color"), "#ff0000");
    EXPECT_EQ(m.components()[1].text, "10:05\u00a0\u00a0");
    AttributedText t = m.attributedText(Font::system(14), Color::black());
    // Positions count the plain text, not the markup: 0 is the space held by the span, and 2 is
    // the "0" of "10:05", inside the red font.
    EXPECT_EQ(t.attributesAt(2).color, Color::rgb(255, 0, 0));
    EXPECT_EQ(t.attributesAt(0).color, Color::black());
    // "</span>" closed the red font with it: the last text is black again.
    EXPECT_EQ(t.attributesAt(t.length() - 1).color, Color::black());
}

TEST(RichTextMarkup, TextEdgeCases) {
    struct Case {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"<font>上<br>下</font>", "上\n下"},
        {"a<BR/>b", "a\nb"},
        {"<script>x</script><img src='http://x/y.png'>y", "xy"},  // unknown: text stays
        {"1 < 2 &amp; 3 > 2", "1 < 2 & 3 > 2"},
        {"&lt;b&gt; &#65;&#x42; &bogus; &amp", "<b> AB &bogus; &amp"},
        {"<font color=\"#00ff00\" unterminated", "<font color=\"#00ff00\" unterminated"},
        {"<font color=>x</font></span></b>", "x"},
        {"", ""},
    };
    // Malformed input is expected to survive as text or vanish, not to fail: an unterminated tag
    // and "&amp" without its semicolon stay as written, while end tags with nothing open
    // disappear.
    for (const auto& c : cases) {
        EXPECT_EQ(RichTextMarkup::parse(c.markup).plainText(), c.plain) << c.markup;
    }
}

}  // namespace
}  // namespace platform
