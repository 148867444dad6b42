// Where the caret stands in a one-line and a multi-line input, in each alignment: after the
// typed text, and in an empty field where the text would start, beside its placeholder and
// never over one of its glyphs. The text does not move when editing begins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace platform {
namespace text_caret_test {

// A box in points of the pixels of a 2x snapshot inside `within` that pass `keep`.
template <typename Keep>
Rect pixelBox(const Surface& shot, const Rect& within, Keep keep) {
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    for (int y = int(within.minY() * 2); y < int(within.maxY() * 2); ++y)
        for (int x = int(within.minX() * 2); x < int(within.maxX() * 2); ++x) {
            if (!keep(shot.pixel(x, y))) continue;
            minX = std::min(minX, x / 2.0);
            minY = std::min(minY, y / 2.0);
            maxX = std::max(maxX, (x + 1) / 2.0);
            maxY = std::max(maxY, (y + 1) / 2.0);
        }
    if (maxX < 0) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

bool isCaretBlue(const Color& c) {
    return std::abs(c.r) < 0.08 && std::abs(c.g - 122 / 255.0) < 0.08 && std::abs(c.b - 1) < 0.08 &&
           c.a > 0.9;
}

// Ink: anything that is not the white field, nor the caret (whose top and bottom rows, off the
// pixel grid, are blue blended with white). The texts are grey or black.
bool isInk(const Color& c) {
    const bool bluish = c.b - c.r > 0.15;
    return !bluish && (c.r < 0.95 || c.g < 0.95 || c.b < 0.95);
}

struct CaretCase {
    const char* what;
    TextAlignment alignment;
    std::string typed;  // empty: the placeholder shows
};

const CaretCase kCaretCases[] = {
    {"left, placeholder", TextAlignment::Left, ""},
    {"centred, placeholder", TextAlignment::Center, ""},
    {"right, placeholder", TextAlignment::Right, ""},
    {"left, typed", TextAlignment::Left, "abc黄金"},
    {"centred, typed", TextAlignment::Center, "abc黄金"},
    {"right, typed", TextAlignment::Right, "abc黄金"},
};

// The caret is two points wide and a line high, and stands next to the ink without covering
// it: before the placeholder (left, centred) or after it (right), after typed text always.
void expectCaretBesideInk(const Rect& caret, const Rect& ink, const CaretCase& c, double line) {
    ASSERT_FALSE(caret.isEmpty());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(caret.width(), 2, 0.6);
    EXPECT_NEAR(caret.height(), line, 1.5);
    const bool before = c.typed.empty() && c.alignment != TextAlignment::Right;
    if (before) {
        EXPECT_LE(caret.maxX(), ink.minX() + 0.01) << "over the first glyph";
        EXPECT_LT(ink.minX() - caret.maxX(), 2.5) << "away from the first glyph";
    } else {
        EXPECT_GE(caret.minX(), ink.maxX() - 0.01) << "over the last glyph";
        EXPECT_LT(caret.minX() - ink.maxX(), 3) << "away from the last glyph";
    }
}

TEST(TextFieldCaret, StandsBesideTheTextOrPlaceholderInEveryAlignment) {
    for (const CaretCase& c : kCaretCases) {
        SCOPED_TRACE(c.what);
        UiTestScope t;
        auto field = std::make_shared<TextField>(Rect{20, 100, 240, 30});
        field->setBackgroundColor(Color::white());
        field->font = Font::system(15);
        field->textAlignment = c.alignment;
        field->setPlaceholder("请输入新的昵称");
        t.window().setBackgroundColor(Color::white());
        t.window().addSubview(field);
        field->setText(c.typed);
        const Rect frame = field->frameInWindow();
        const Rect idleInk = pixelBox(t.window().snapshot(2.0), frame, isInk);
        ASSERT_TRUE(field->becomeFirstResponder());
        const Surface shot = t.window().snapshot(2.0);
        const Rect ink = pixelBox(shot, frame, isInk);
        // Editing does not move the text.
        EXPECT_NEAR(ink.x(), idleInk.x(), 0.01);
        EXPECT_NEAR(ink.maxX(), idleInk.maxX(), 0.01);
        expectCaretBesideInk(pixelBox(shot, frame, isCaretBlue), ink, c, field->font.lineHeight());
    }
}

// The multi-line input has no placeholder: typed text, and the empty input's caret at the
// start of its line (the left inset, the middle or the right inset).
TEST(TextViewCaret, StandsAfterTheTextInEveryAlignment) {
    for (const CaretCase& c : kCaretCases) {
        if (c.typed.empty()) continue;
        SCOPED_TRACE(c.what);
        UiTestScope t;
        auto view = std::make_shared<TextView>(Rect{20, 100, 240, 60});
        view->font = Font::system(15);
        view->textAlignment = c.alignment;
        t.window().setBackgroundColor(Color::white());
        t.window().addSubview(view);
        view->setText(c.typed);
        ASSERT_TRUE(view->becomeFirstResponder());
        const Rect frame = view->frameInWindow();
        const Surface shot = t.window().snapshot(2.0);
        const Rect caret = pixelBox(shot, frame, isCaretBlue);
        expectCaretBesideInk(caret, pixelBox(shot, frame, isInk), c, view->font.lineHeight());
        EXPECT_TRUE(frame.contains(caret));
    }
    const struct {
        TextAlignment alignment;
        double x;  // from the view's left edge
    } empty[] = {
        {TextAlignment::Left, 5}, {TextAlignment::Center, 120}, {TextAlignment::Right, 235}};
    for (const auto& e : empty) {
        SCOPED_TRACE(int(e.alignment));
        UiTestScope t;
        auto view = std::make_shared<TextView>(Rect{20, 100, 240, 60});
        view->textAlignment = e.alignment;
        t.window().addSubview(view);
        ASSERT_TRUE(view->becomeFirstResponder());
        const Rect frame = view->frameInWindow();
        const Rect caret = pixelBox(t.window().snapshot(2.0), frame, isCaretBlue);
        ASSERT_FALSE(caret.isEmpty());
        EXPECT_NEAR(caret.x() - frame.x(), e.x, 1.01);
    }
}

}  // namespace text_caret_test
}  // namespace platform
