#include "platform/render/TextMeasure.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

const char* kChinese = "欢迎来到财经直播间，今天的行情非常精彩";

TEST(TextMeasure, WidthGrowsWithLength) {
    Font f = Font::system(15);
    double last = 0;
    std::string text;
    for (const char* piece : {"今", "天", "行", "情", "abc", "123"}) {
        text += piece;
        double w = f.measure(text).width;
        EXPECT_GT(w, last) << text;
        last = w;
    }
    // A CJK character is about one em wide.
    double one = f.measure("中").width;
    EXPECT_NEAR(one, 15, 2);
    EXPECT_EQ(f.measure("").width, 0);
}

TEST(TextMeasure, HeightIsOneLineAndScalesWithFont) {
    double h12 = Font::system(12).lineHeight();
    double h24 = Font::system(24).lineHeight();
    EXPECT_GT(h12, 12);
    EXPECT_LT(h12, 20);
    EXPECT_NEAR(h24, 2 * h12, 1.0);
    EXPECT_NEAR(Font::system(12).measure("中文").height, std::ceil(h12), 1.0);
}

TEST(TextMeasure, WrapsInANarrowBox) {
    Font f = Font::system(14);
    Size one = TextMeasure::size(kChinese, f);
    Size wrapped = TextMeasure::size(kChinese, f, {100, kUnbounded});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * one.height);
    auto m = TextMeasure::layout(kChinese, f, {{100, kUnbounded}});
    EXPECT_GE(m.lineCount, 3);
    std::string joined;
    for (auto& l : m.lines) joined += l;
    EXPECT_EQ(joined, kChinese);
    // Narrower boxes never need fewer lines.
    int lastLines = 0;
    for (double w : {300.0, 200.0, 120.0, 60.0}) {
        int lines = TextMeasure::layout(kChinese, f, {{w, kUnbounded}}).lineCount;
        EXPECT_GE(lines, lastLines) << w;
        lastLines = lines;
    }
}

TEST(TextMeasure, LineLimitsAndBoxHeightCut) {
    Font f = Font::system(14);
    double line = f.lineHeight();
    auto two = TextMeasure::layout(kChinese, f, {{60, kUnbounded}, LineBreakMode::WordWrap, 2});
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_TRUE(two.truncated);
    EXPECT_NEAR(two.size.height, std::ceil(2 * line), 1);

    Size boxed = TextMeasure::size(kChinese, f, {60, line * 3.5});
    EXPECT_NEAR(boxed.height, std::ceil(3 * line), 1);

    auto tail =
        TextMeasure::layout(kChinese, f, {{80, kUnbounded}, LineBreakMode::TruncateTail, 1});
    EXPECT_EQ(tail.lineCount, 1);
    EXPECT_TRUE(tail.truncated);
    EXPECT_LE(tail.size.width, 80);
    EXPECT_EQ(tail.lines.size(), 1u);

    auto fits = TextMeasure::layout("短", f, {{80, kUnbounded}, LineBreakMode::TruncateTail, 1});
    EXPECT_FALSE(fits.truncated);
}

TEST(TextMeasure, ParagraphBreaksMakeLines) {
    Font f = Font::system(14);
    auto m = TextMeasure::layout("第一行\n第二行\n第三行", f, {});
    EXPECT_EQ(m.lineCount, 3);
    EXPECT_EQ(m.lines[1], "第二行");
}

TEST(TextMeasure, ShrinkToFit) {
    Font f = Font::system(20);
    double full = f.measure(kChinese).width;
    double size = TextMeasure::fittingFontSize(kChinese, f, full / 2, 8);
    EXPECT_LT(size, 11);
    EXPECT_GE(size, 8);
    EXPECT_LE(f.withSize(size).measure(kChinese).width, full / 2);
    EXPECT_EQ(TextMeasure::fittingFontSize("a", f, 500, 8), 20);
    EXPECT_EQ(TextMeasure::fittingFontSize(kChinese, f, 5, 8), 8);
}

TEST(TextMeasure, AttributedTextUsesItsBiggestFont) {
    AttributedText t("小大", Font::system(10), Color::black());
    Size small = TextMeasure::size(t);
    t.setFont({1, 1}, Font::system(30));
    Size big = TextMeasure::size(t);
    EXPECT_GT(big.width, small.width + 15);
    EXPECT_GT(big.height, small.height * 2);
}

TEST(TextMeasure, BoldIsNotNarrower) {
    EXPECT_GE(Font::boldSystem(16).measure("Hello 世界").width,
              Font::system(16).measure("Hello 世界").width);
    EXPECT_EQ(Font::named("Helvetica-Bold", 12), Font("Helvetica", 12, true));
    EXPECT_EQ(Font::named("STHeitiSC-Light", 12), Font("STHeitiSC", 12, false));
}

}  // namespace

namespace closing_marks_test {

// Whether a line starts with a closing mark.
bool startsWithMark(const std::string& line) {
    for (const char* mark : {"？", "！", "。", "，", "）", "」", "…", "”", "?", "!", ".", ",", ")"})
        if (line.rfind(mark, 0) == 0) return true;
    return false;
}

// Wrapped at every width from three characters to the whole text, by word and by character,
// plain and attributed, no line but the first starts with a closing mark: the character
// before the mark goes down with it, where Pango breaks inside a word too wide for a line (a
// Latin word, a number, a quoted phrase) or anywhere in a text wrapped by character. The
// lines still hold the whole text, in order.
TEST(TextMeasure, AClosingMarkNeverStartsAWrappedLine) {
    const char* texts[] = {"确认退出直播间么？",
                           "今天的行情怎么看？老师",
                           "你知道MACD？",
                           "支撑1280，阻力1310。",
                           "他说“涨”？！",
                           "请看「公告」……",
                           "目标1.2345！",
                           "金额（元）",
                           "（APP下载链接：http://127.0.0.1/d）"};
    const Font font = Font::system(15);
    for (const char* text : texts) {
        const double whole = TextMeasure::size(text, font).width;
        for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap}) {
            for (bool attributed : {false, true}) {
                for (double w = 3 * 15; w < whole + 1; w += 0.5) {
                    SCOPED_TRACE(std::string(text) + " at " + std::to_string(w) +
                                 (mode == LineBreakMode::CharWrap ? " by character" : " by word") +
                                 (attributed ? " attributed" : ""));
                    TextLayoutOptions o;
                    o.box = {w, kUnbounded};
                    o.lineBreak = mode;
                    const TextMetrics m =
                        attributed
                            ? TextMeasure::layout(AttributedText(text, font, Color::black()), o)
                            : TextMeasure::layout(text, font, o);
                    std::string joined;
                    for (size_t i = 0; i < m.lines.size(); ++i) {
                        if (i > 0) {
                            ASSERT_FALSE(startsWithMark(m.lines[i])) << m.lines[i];
                        }
                        joined += m.lines[i];
                    }
                    ASSERT_EQ(joined, text);
                }
            }
        }
    }
}

// Kept together are a few marks in a row; a long row of them still wraps within the width
// rather than running past the line, and a mark after a space may start a line.
TEST(TextMeasure, ALongRowOfMarksStillWrapsInItsWidth) {
    const Font font = Font::system(15);
    TextLayoutOptions o;
    o.box = {60, kUnbounded};
    const std::string row = "好！！！！！！！！！！！！";
    for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap}) {
        o.lineBreak = mode;
        const TextMetrics m = TextMeasure::layout(row, font, o);
        EXPECT_GT(m.lineCount, 1);
        EXPECT_LE(m.size.width, 60);
        for (const std::string& line : m.lines)
            EXPECT_LE(TextMeasure::size(line, font).width, 60.5);
    }
}

}  // namespace closing_marks_test
}  // namespace platform
