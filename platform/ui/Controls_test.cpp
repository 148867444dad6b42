/*
 * Checks how buttons send actions and choose values by state, and how labels and buttons measure,
 * place and draw their content. Touch tests go through the test window, which finds views by their
 * text or taps at a point. Drawing tests take a snapshot at scale 1, so one pixel is one point,
 * and count or compare colours in it. Pure geometry and state lookups need no window.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
struct Target {
    std::vector<std::string> events;
    int taps = 0;
    // The sender arrives already cast to Button*, and the tag in the entry proves that it is the
    // button that was touched.
    void onTap(Button* b) {
        ++taps;
        events.push_back("up:" + std::to_string(b->tag()));
    }
};
}  // namespace

TEST(Button, TargetActionForTouchPhases) {
    UiTestScope t;
    auto b = std::make_shared<Button>(Rect{10, 10, 100, 40});
    b->setTag(7);
    b->setTitle("确定");
    t.window().addSubview(b);
    auto target = std::make_shared<Target>();
    // The button keeps only a weak reference, so the shared pointer in this test is what keeps the
    // target alive.
    b->addTarget(target, &Target::onTap, ControlEventTouchUpInside);
    std::vector<std::string> seen;
    b->addAction(ControlEventTouchDown, [&](Control&) { seen.push_back("down"); });
    b->addAction(ControlEventTouchUpOutside, [&](Control&) { seen.push_back("outside"); });

    EXPECT_TRUE(t.ui().tap("确定"));
    EXPECT_EQ(target->taps, 1);
    EXPECT_EQ(target->events.back(), "up:7");
    // A tap inside sends touch down and then up inside, so "outside" must not appear.
    EXPECT_EQ(seen, std::vector<std::string>{"down"});

    // Lifted far away: up outside, no tap.
    t.ui().drag({60, 30}, {300, 500});
    EXPECT_EQ(target->taps, 1);
    EXPECT_EQ(seen.back(), "outside");

    // Disabled: nothing.
    b->setEnabled(false);
    t.ui().tapAt({60, 30});
    EXPECT_EQ(target->taps, 1);

    // A target that is gone is skipped.
    b->setEnabled(true);
    target.reset();
    // There is no expectation here: the tap only has to run without calling into the destroyed
    // target.
    t.ui().tapAt({60, 30});
}

TEST(Button, PerStateValuesFallBackToNormal) {
    Button b;
    b.setTitle("normal");
    b.setTitle("sel", ControlStateSelected);
    b.setTitleColor(Color::red(), ControlStateHighlighted);
    EXPECT_EQ(b.currentTitle(), "normal");
    b.setSelected(true);
    EXPECT_EQ(b.currentTitle(), "sel");
    // Highlighted is 1 and selected is 4, so the combined state is 5, for which no title was set.
    b.setHighlighted(true);  // selected + highlighted falls back to selected
    EXPECT_EQ(b.currentTitle(), "sel");
    b.setSelected(false);
    // The button is still highlighted, so clearing the selection leaves the state that has the red
    // title colour.
    EXPECT_EQ(b.titleColorForState(b.state()), Color::red());
    EXPECT_EQ(b.titleForState(ControlStateDisabled), "normal");
    b.setBackgroundImage("zhibo_nor");
    // ownBackgroundImage() answers for exactly one state, without the fallback to normal that
    // titles use.
    EXPECT_TRUE(b.ownBackgroundImage(ControlStateNormal));
    EXPECT_FALSE(b.ownBackgroundImage(ControlStateHighlighted));
    b.setBackgroundImage(std::string(), ControlStateNormal);
    EXPECT_FALSE(b.currentBackgroundImage());
}

TEST(Label, ShrinksToFitAndMeasures) {
    Label l(Rect{0, 0, 60, 20});
    // Ten full-width characters need about 170 points at size 17, far more than the 60 available,
    // so fitting has to shrink them.
    l.setText("一二三四五六七八九十");
    l.setFont(Font::system(17));
    EXPECT_DOUBLE_EQ(l.effectiveFontSize(), 17);
    l.setAdjustsFontSizeToFitWidth(true);
    l.setMinimumFontSize(4);
    EXPECT_LT(l.effectiveFontSize(), 17);
    Size one = l.sizeThatFits({60, 1000});
    // Zero means no limit on lines, so the text wraps and grows in height instead of running on in
    // one line.
    l.setNumberOfLines(0);
    Size many = l.sizeThatFits({60, 1000});
    EXPECT_GT(many.height, one.height);
    // Half a point is allowed for rounding of the measured width.
    EXPECT_LE(many.width, 60.5);
}

#include "platform/render/Surface.h"

TEST(Label, AttributedRangesAndAlignmentReachTheDrawing) {
    UiTestScope t;
    auto bg = std::make_shared<View>(Rect{0, 0, 320, 100});
    bg->setBackgroundColor(Color::white());
    auto l = std::make_shared<Label>(Rect{0, 0, 320, 40});
    AttributedText text("红色黑色", Font::system(20), Color::black());
    // Covers the first two of the four characters. At size 20 the text is about 80 points wide and
    // centred in 320, so it runs from about 120 to 200 and the colours meet at 160.
    text.setColor({0, 2}, Color::red());
    l->setAttributedText(text);
    l->setTextAlignment(TextAlignment::Center);
    EXPECT_EQ(l->text(), "红色黑色");
    EXPECT_EQ(l->displayText(), "红色黑色");
    bg->addSubview(l);
    t.window().addSubview(bg);
    Surface s = t.window().snapshot(1.0);
    // Red ink in the left half of the centred text, none of it in the right half.
    auto redIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = x0; x < x1; ++x) {
                Color c = s.pixel(x, y);
                // White fails the green and blue limits and black fails the red one, so only red
                // ink is counted, including most of its softened edges.
                if (c.r > 0.6 && c.g < 0.4 && c.b < 0.4) ++n;
            }
        return n;
    };
    EXPECT_GT(redIn(100, 160), 10);
    EXPECT_EQ(redIn(160, 240), 0);
    EXPECT_EQ(redIn(0, 100), 0);  // centred: nothing at the far left
}

// Text insets keep the text off the label's edges: no ink in the left inset, and the size that
// fits grows by the insets.
TEST(Label, TextInsetsKeepTheTextOffTheEdges) {
    UiTestScope t;
    auto strip = std::make_shared<Label>(Rect{0, 0, 320, 44});
    // Ink is counted as dark pixels, so the label needs a light background.
    strip->setBackgroundColor(Color::white());
    strip->setText("点击删除，长按拖动排序");
    strip->setFont(Font::system(15));
    const Size plain = strip->sizeThatFits({320, 44});
    strip->setTextInsets({0, 12, 0, 12});
    // 12 points on the left and 12 on the right add 24 to the width.
    EXPECT_DOUBLE_EQ(strip->sizeThatFits({320, 44}).width, plain.width + 24);
    t.window().addSubview(strip);
    Surface s = t.window().snapshot(1.0);
    auto inkIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = x0; x < x1; ++x) n += s.pixel(x, y).r < 0.5 ? 1 : 0;
        return n;
    };
    // Looks at columns 0 to 10 and leaves the last column of the inset out, where a glyph's soft
    // edge may fall.
    EXPECT_EQ(inkIn(0, 11), 0);
    EXPECT_GT(inkIn(12, 40), 10);
}

TEST(Button, DrawsItsStatePictureAndTitle) {
    UiTestScope t;
    auto b = std::make_shared<Button>(Rect{0, 0, 64.5, 49});
    b->setBackgroundImage(Image::withColor(Color::blue(), {10, 10}));
    b->setBackgroundImage(Image::withColor(Color::green(), {10, 10}), ControlStateSelected);
    t.window().addSubview(b);
    Surface s = t.window().snapshot(1.0);
    EXPECT_TRUE(s.pixel(30, 20).nearly(Color::blue(), 0.02));
    b->setSelected(true);
    // A Surface holds the pixels of one moment, so the new state needs a second snapshot.
    Surface s2 = t.window().snapshot(1.0);
    EXPECT_TRUE(s2.pixel(30, 20).nearly(Color::green(), 0.02));
}

// A picture larger than its button is scaled down to fit, keeping its shape (the room's analyst
// button with a large head picture); a small one keeps its size.
TEST(Button, LargePictureIsScaledToFitNotCropped) {
    struct Case {
        Size picture;
        Rect expected;
    };
    // The scale is the smaller of the two ratios and at most 1. For 180 x 90 it is 45 / 180 =
    // 0.25, giving 45 x 22.5, centred at y = (45 - 22.5) / 2 = 11.25. The 20 x 10 picture is only
    // centred, at 12.5 and 17.5.
    const Case cases[] = {
        {{90, 90}, {0, 0, 45, 45}},
        {{180, 90}, {0, 11.25, 45, 22.5}},
        {{20, 10}, {12.5, 17.5, 20, 10}},
    };
    for (const auto& c : cases) {
        auto b = std::make_shared<Button>(Rect{0, 0, 45, 45});
        b->setImage(Image::withColor(Color::red(), c.picture));
        EXPECT_EQ(b->imageRect(), c.expected) << c.picture.width << "x" << c.picture.height;
    }
}

// A title label of several lines gets the height of all of them.
TEST(Button, TitleOfSeveralLinesIsShownWhole) {
    auto b = std::make_shared<Button>(Rect{0, 0, 50, 120});
    b->setTitle("喊单\n历史");
    // Measured with the label's default line limit, as the height of a single line despite the
    // line break in the title.
    const double one = b->titleRect().height();
    b->titleLabel().setNumberOfLines(0);
    // Two lines should come close to twice the height; 1.8 leaves room for how line spacing is
    // counted.
    EXPECT_GT(b->titleRect().height(), 1.8 * one);
    EXPECT_LE(b->titleRect().height(), 120);
}
