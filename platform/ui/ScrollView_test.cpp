/*
 * Runs a ScrollView in a UiTestScope window with simulated drags and taps, then checks the offset
 * it rests at and the delegate calls it made. After a drag, settle lets the motion finish before
 * the offset is read. The scroll view holds its delegate weakly, so each test that sets one keeps
 * its own shared pointer to it.
 */
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "platform/render/GraphicsContext.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// Logs the end of a drag and the end of deceleration as strings, so one comparison covers both the
// calls and their order.
struct Pager : ScrollViewDelegate {
    std::vector<std::string> log;
    std::shared_ptr<View> zoomView;
    void scrollViewDidEndDragging(ScrollView&, bool d) override {
        log.push_back(d ? "drag:decel" : "drag");
    }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        log.push_back("rest:" + std::to_string(int(s.contentOffset().x)));
    }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
};
}  // namespace

TEST(ScrollView, PagingSettlesOnAPageAndReportsDecelerationEnd) {
    UiTestScope t;
    auto sv = std::make_shared<ScrollView>(Rect{0, 100, 320, 300});
    sv->pagingEnabled = true;
    // Four pages wide but exactly as tall as the view, which leaves no room to scroll vertically.
    sv->setContentSize({320 * 4, 300});
    auto pager = std::make_shared<Pager>();
    sv->setDelegate(pager);
    t.window().addSubview(sv);

    t.ui().drag({250, 200}, {150, 200});  // 100 of 320: next page
    t.ui().settle();
    // An offset of 100 is under half a page, so rounding to the nearest page would give 0; the
    // expected 320 shows that the swipe itself turns the page.
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, 320);
    EXPECT_EQ(pager->log, (std::vector<std::string>{"drag:decel", "rest:320"}));

    pager->log.clear();
    t.ui().drag({150, 200}, {180, 200});  // 30 back: stays
    t.ui().settle();
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, 320);

    // Vertical drags do not move a horizontal-only scroll view.
    t.ui().drag({150, 300}, {150, 150});
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);

    // Past the last page it comes back to the last one.
    sv->setContentOffset({960, 0});
    // 960 is the last resting offset (1280 - 320), so this drag pulls 200 points past the end.
    t.ui().drag({250, 200}, {50, 200});
    t.ui().settle();
    EXPECT_DOUBLE_EQ(sv->contentOffset().x, 960);
}

TEST(ScrollView, DraggingCancelsAButtonAndBouncesOffOnlyWhenAllowed) {
    UiTestScope t;
    auto sv = std::make_shared<ScrollView>(Rect{0, 0, 320, 568});
    sv->setContentSize({320, 2000});
    sv->bounces = false;
    auto b = std::make_shared<Button>(Rect{0, 100, 320, 60});
    int taps = 0;
    b->addAction(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    sv->addSubview(b);
    t.window().addSubview(sv);
    t.ui().drag({160, 130}, {160, 30});
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 100);
    // From offset 100, a 270 point downward drag would reach -170 if nothing stopped it.
    t.ui().drag({160, 130}, {160, 400});  // no bounce: stops at the top
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
    // With the offset back at 0 the button is under its original position again, and the earlier
    // cancelled touch must not stop it from working.
    t.ui().tap(b);
    EXPECT_EQ(taps, 1);

    sv->scrollRectToVisible({0, 1500, 320, 100}, false);
    // The rect ends at 1600, so the least scroll puts that edge at the bottom of the 568 point
    // view, at offset 1032.
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 1600 - 568);
    bool done = false;
    sv->scrollTo({0, 0}, 0.3, [&] { done = true; });
    // Two steps of 0.2 s fall on either side of the 0.3 s duration: completion must not run early,
    // and must have run by 0.4 s.
    t.ui().advance(0.2);
    EXPECT_FALSE(done);
    t.ui().advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(sv->contentOffset().y, 0);
}

TEST(ScrollView, ZoomScalesTheDelegatesView) {
    UiTestScope t;
    auto sv = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
    auto pager = std::make_shared<Pager>();
    pager->zoomView = std::make_shared<View>(Rect{0, 0, 320, 480});
    sv->addSubview(pager->zoomView);
    sv->setDelegate(pager);
    sv->minimumZoomScale = 1;
    sv->maximumZoomScale = 3;
    sv->setZoomScale(2);
    EXPECT_EQ(pager->zoomView->frame().size, Size(640, 960));
    EXPECT_EQ(sv->contentSize(), Size(640, 960));
    sv->setZoomScale(10);
    EXPECT_DOUBLE_EQ(sv->zoomScale(), 3);
    // Going from 3 back to 1 must restore the first size, which fails if each scale is multiplied
    // onto the current frame.
    sv->setZoomScale(1);
    EXPECT_EQ(pager->zoomView->frame().size, Size(320, 480));
}
