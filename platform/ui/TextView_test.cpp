// The multi-line input while typed in: the line with the caret stays in view, and the input
// scrolls by whole lines, so its top edge never cuts a line in two; the caret shows while it is
// typed in, at the end of the text, and goes when editing ends.
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Surface.h"
#include "platform/render/TextMeasure.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Where the lines of the view's text lie in its content: the first line's top and the pitch.
struct Lines {
    double top = 0;
    double pitch = 0;
    int count = 0;
};

Lines linesOf(const TextView& v) {
    const double w = v.bounds().width() - v.textContainerInset.left - v.textContainerInset.right;
    TextLayoutOptions o;
    o.box = {w, kUnbounded};
    const TextMetrics m = TextMeasure::layout(v.text(), v.font, o);
    Lines l;
    l.top = v.textContainerInset.top;
    l.count = m.lineCount;
    l.pitch = m.lineCount > 0 ? m.size.height / m.lineCount : 0;
    return l;
}

TEST(TextView, TypedOnItScrollsByWholeLinesKeepingTheCaretsLineInView) {
    struct Case {
        Size size;
        double font;
    };
    // The room chat's one-line input (shorter than a line and its insets), and a taller one.
    const Case cases[] = {{{185, 34}, 18}, {{200, 80}, 14}, {{150, 50}, 16}};
    const std::string words = "黄金今天走势如何 the price goes up and down 白银也跟着涨 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.size.width << "x" << c.size.height << " font " << c.font);
        UiTestScope t;
        auto v = std::make_shared<TextView>(Rect{10, 100, c.size.width, c.size.height});
        v->font = Font::system(c.font);
        t.window().addSubview(v);
        t.ui().tap(v);
        ASSERT_TRUE(v->isFirstResponder());
        int scrolled = 0;
        for (int round = 0; round < 4; ++round)
            for (size_t i = 0; i < words.size();) {
                // One character (a whole UTF-8 sequence) at a time, as keys come.
                size_t n = 1;
                while (i + n < words.size() && (uint8_t(words[i + n]) & 0xc0) == 0x80) ++n;
                ASSERT_TRUE(t.ui().type(words.substr(i, n)));
                i += n;
                const Lines l = linesOf(*v);
                const double y = v->contentOffset().y;
                const double h = v->bounds().height();
                if (y > 0) ++scrolled;
                // The caret's line (the last) lies wholly in view.
                const double lastTop = l.top + (l.count - 1) * l.pitch;
                EXPECT_GE(lastTop, y - 0.5) << v->text();
                EXPECT_LE(lastTop + l.pitch, y + h + 0.5) << v->text();
                // The top edge lies above the first line or between two lines.
                if (y > l.top + 0.5) {
                    const double k = (y - l.top) / l.pitch;
                    EXPECT_NEAR(k, std::round(k), 0.5 / l.pitch)
                        << "a line cut by the top edge at " << y << " (pitch " << l.pitch << ")";
                }
                // At rest where it is: the offset is one the content can keep.
                EXPECT_LE(y, v->maximumOffset().y + 0.01);
            }
        EXPECT_GT(scrolled, 0);
        // Taken back to one line: no offset left past the content.
        v->setText("短");
        EXPECT_LE(v->contentOffset().y, v->maximumOffset().y + 0.01);
    }
}

// The caret's pixels in a window snapshot at 2x: the bounding box (in points) of the pixels of
// the caret's blue inside `within`; empty when there are none.
Rect caretPixelsIn(const Surface& shot, const Rect& within) {
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    for (int y = int(within.minY() * 2); y < int(within.maxY() * 2); ++y)
        for (int x = int(within.minX() * 2); x < int(within.maxX() * 2); ++x) {
            const Color c = shot.pixel(x, y);
            if (std::abs(c.r - 0.0) > 0.08 || std::abs(c.g - 122 / 255.0) > 0.08 ||
                std::abs(c.b - 1.0) > 0.08 || c.a < 0.9)
                continue;
            minX = std::min(minX, x / 2.0);
            minY = std::min(minY, y / 2.0);
            maxX = std::max(maxX, (x + 1) / 2.0);
            maxY = std::max(maxY, (y + 1) / 2.0);
        }
    if (maxX < 0) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

TEST(TextView, TheCaretShowsAtTheEndOfTheTextWhileTypedIn) {
    struct Case {
        Size size;
        double font;
        std::string typed;
    };
    // The room chat's one-line input, empty, with a word, and typed on past its height (the
    // view scrolled by whole lines); a taller input ending in a line break.
    const Case cases[] = {
        {{185, 34}, 18, ""},
        {{185, 34}, 18, "abc"},
        {{185, 34}, 18, "黄金今天走势如何 the price goes up and down 白银也跟着涨"},
        {{200, 80}, 14, "第一行\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        UiTestScope t;
        auto v = std::make_shared<TextView>(Rect{10, 100, c.size.width, c.size.height});
        v->font = Font::system(c.font);
        v->setBorderWidth(1);
        t.window().addSubview(v);
        const Rect frame = v->frameInWindow();
        EXPECT_TRUE(caretPixelsIn(t.window().snapshot(2.0), frame).isEmpty());
        t.ui().tap(v);
        ASSERT_TRUE(v->isFirstResponder());
        if (!c.typed.empty()) {
            ASSERT_TRUE(t.ui().type(c.typed));
        }
        const Rect caret = caretPixelsIn(t.window().snapshot(2.0), frame);
        ASSERT_FALSE(caret.isEmpty());
        // About a line high, two points wide, wholly inside the view.
        const Lines l = linesOf(*v);
        const double lineHeight = l.count > 0 ? l.pitch : v->font.lineHeight();
        EXPECT_NEAR(caret.height(), lineHeight, 1.5);
        EXPECT_NEAR(caret.width(), 2, 0.6);
        EXPECT_TRUE(frame.contains(caret)) << caret.x() << "," << caret.y();
        // On the last line (the one in view), right after its text.
        const double lastTop = frame.y() + v->textContainerInset.top +
                               std::max(0, l.count - 1) * l.pitch - v->contentOffset().y;
        EXPECT_NEAR(caret.y(), lastTop, 1);
        const double w = c.size.width - v->textContainerInset.left - v->textContainerInset.right;
        TextLayoutOptions o;
        o.box = {w, kUnbounded};
        const auto m = TextMeasure::layout(v->text(), v->font, o);
        const std::string last = m.lines.empty() ? "" : m.lines.back();
        const double end = frame.x() + v->textContainerInset.left +
                           (last.empty() ? 0 : TextMeasure::size(last, v->font).width);
        EXPECT_NEAR(caret.x(), end, 1.5);
        // Editing over: no caret.
        ASSERT_TRUE(v->resignFirstResponder());
        EXPECT_TRUE(caretPixelsIn(t.window().snapshot(2.0), frame).isEmpty());
    }
}

}  // namespace
}  // namespace platform
