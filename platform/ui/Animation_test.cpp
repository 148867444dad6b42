/*
 * Tests animations against the virtual clock, then the painting of view trees by reading pixels
 * from window snapshots. Each test opens a UiTestScope first, whose window holds the views and
 * whose clock moves only as the test advances it.
 */
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using namespace platform;

TEST(Animation, ModelChangesAtOncePresentationMovesOnTheClock) {
    UiTestScope t;
    auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
    t.window().addSubview(v);
    bool done = false;
    View::animate(
        1.0,
        [&] {
            v->setFrame({100, 0, 100, 100});
            v->setAlpha(0);
        },
        [&](bool finished) { done = finished; });
    EXPECT_EQ(v->frame().x(), 100);  // the model value
    EXPECT_EQ(v->presentationFrame().x(), 0);
    t.ui().advance(0.5);
    // Ease in-out at 0.5 gives 0.25 * (3 - 1) = 0.5, so x is 50 and alpha falls from 1 to 0.5.
    EXPECT_NEAR(v->presentationFrame().x(), 50, 1e-6);  // half way (ease in-out)
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    EXPECT_FALSE(done);
    EXPECT_EQ(Animation::runningCount(), 1);
    // The total of 1.01 seconds lies a little past the duration, so rounding cannot leave the
    // completion pending.
    t.ui().advance(0.51);
    EXPECT_TRUE(done);
    EXPECT_EQ(v->presentationFrame().x(), 100);
    EXPECT_EQ(Animation::runningCount(), 0);
}

TEST(Animation, DelayAndNoAnimationOutsideTheBlock) {
    UiTestScope t;
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    int completions = 0;
    Animation::Options o;
    o.delay = 0.5;
    Animation::animate(
        0.25, o, [&] { v->setAlpha(0.2); }, [&](bool) { ++completions; });
    // 0.3 is within the delay of 0.5, so the start value is still drawn.
    t.ui().advance(0.3);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);  // not started yet
    // Now at 0.8, past delay plus duration (0.75), when the completion is due.
    t.ui().advance(0.5);
    EXPECT_EQ(completions, 1);
    // No transaction is open here, so the drawn frame follows the model at once.
    v->setFrame({5, 5, 10, 10});
    EXPECT_EQ(v->presentationFrame(), v->frame());
}

TEST(Animation, TurningWheelsCountAsDrawnFromTheClock) {
    UiTestScope t;
    const int before = Animation::clockDrawingCount();
    auto wheel = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    t.window().addSubview(wheel);
    wheel->startAnimating();
    // The second start must not count again, or one stop would leave the count too high.
    wheel->startAnimating();
    EXPECT_EQ(Animation::clockDrawingCount(), before + 1);
    wheel->stopAnimating();
    EXPECT_EQ(Animation::clockDrawingCount(), before);
    {
        // Destroyed while still turning: its end must give the count back without a call to
        // stopAnimating.
        ActivityIndicator dropped;
        dropped.startAnimating();
        EXPECT_EQ(Animation::clockDrawingCount(), before + 1);
    }
    EXPECT_EQ(Animation::clockDrawingCount(), before);
}

TEST(Render, ChineseTextAndTreePaintIntoPng) {
    UiTestScope t;
    auto bg = std::make_shared<View>(Rect{0, 0, 320, 568});
    bg->setBackgroundColor(Color::white());
    auto label = std::make_shared<Label>(Rect{20, 100, 280, 40});
    label->setText("直播室 行情 快讯");
    label->setFont(Font::system(20));
    auto box = std::make_shared<View>(Rect{20, 200, 50, 50});
    box->setBackgroundColor(Color::red());
    box->setCornerRadius(10);
    box->setBorderWidth(2);
    box->setBorderColor(Color::blue());
    auto hidden = std::make_shared<View>(Rect{100, 200, 50, 50});
    hidden->setBackgroundColor(Color::green());
    hidden->setHidden(true);
    t.window().addSubview(bg);
    bg->addSubview(label);
    bg->addSubview(box);
    bg->addSubview(hidden);
    // At scale 2 the 320 x 568 points become 640 x 1136 pixels, and the pixel positions below are
    // twice the view coordinates.
    Surface s = t.window().snapshot(2.0);
    EXPECT_EQ(s.pixelWidth(), 640);
    EXPECT_EQ(s.pixelHeight(), 1136);
    // Ink where the text is, none beside it.
    EXPECT_GT(s.inkCoverage({40, 200, 560, 80}, Color::white()), 0.02);
    // This strip is y 150 to 190 in points, between the label's end at 140 and the box's top at
    // 200.
    EXPECT_LT(s.inkCoverage({40, 300, 560, 80}, Color::white()), 0.001);
    // Pixel (90, 450) is point (45, 225), the middle of the box.
    EXPECT_TRUE(s.pixel(90, 450).nearly(Color::red(), 0.02));
    // Point (20.5, 200.5) is inside the box's frame but outside the arc of radius 10, so the white
    // background shows.
    EXPECT_TRUE(s.pixel(41, 401).nearly(Color::white(), 0.02));   // the rounded corner
    EXPECT_TRUE(s.pixel(250, 450).nearly(Color::white(), 0.02));  // hidden view not painted
}

TEST(Render, TransformTurnsTheDrawing) {
    UiTestScope t;
    auto bg = std::make_shared<View>(Rect{0, 0, 320, 568});
    bg->setBackgroundColor(Color::white());
    auto bar = std::make_shared<View>(Rect{100, 100, 100, 20});  // wide, red on its left half
    auto left = std::make_shared<View>(Rect{0, 0, 50, 20});
    left->setBackgroundColor(Color::red());
    bar->addSubview(left);
    bg->addSubview(bar);
    t.window().addSubview(bg);
    Surface a = t.window().snapshot(1.0);
    EXPECT_TRUE(a.pixel(120, 110).nearly(Color::red(), 0.02));
    EXPECT_TRUE(a.pixel(180, 110).nearly(Color::white(), 0.02));
    // The turn is about the bar's centre at x 150, so the red half from 100 to 150 lands on 150 to
    // 200, and the two probes swap colours.
    bar->setTransform(ViewTransform::makeRotation(M_PI));  // half a turn: red on the right
    Surface b = t.window().snapshot(1.0);
    EXPECT_TRUE(b.pixel(120, 110).nearly(Color::white(), 0.02));
    EXPECT_TRUE(b.pixel(180, 110).nearly(Color::red(), 0.02));
}
