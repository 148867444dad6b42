/*
 * Plays simulated touches into a test window and compares what the gesture handlers and views
 * receive with the expected counts and phases. Handlers write into local counters or lists, which
 * run on through a test unless cleared, so later expectations build on earlier steps. Time moves
 * through advance(), which lets the tap timeout and the long-press timer be crossed deliberately.
 */
#include "platform/ui/Gestures.h"

#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
const char* name(GestureState s) {
    switch (s) {
        case GestureState::Possible:
            return "possible";
        case GestureState::Began:
            return "began";
        case GestureState::Changed:
            return "changed";
        case GestureState::Ended:
            return "ended";
        case GestureState::Cancelled:
            return "cancelled";
        case GestureState::Failed:
            return "failed";
    }
    return "?";
}
}  // namespace

// Both recognizers sit on one view, and the single tap may fire only after the double tap has
// failed.
TEST(Gestures, SingleTapWaitsForDoubleTapToFail) {
    UiTestScope t;
    auto v = std::make_shared<View>(Rect{0, 0, 200, 200});
    t.window().addSubview(v);
    int singles = 0, doubles = 0;
    auto single = std::make_shared<TapGesture>([&](GestureRecognizer&) { ++singles; });
    auto dbl = std::make_shared<TapGesture>([&](GestureRecognizer&) { ++doubles; });
    dbl->numberOfTapsRequired = 2;
    single->requireGestureRecognizerToFail(dbl);
    v->addGestureRecognizer(single);
    v->addGestureRecognizer(dbl);

    t.ui().tapAt({50, 50});
    EXPECT_EQ(singles, 0);  // still waiting for a second tap
    // 0.5 s is past the 0.35 s tap interval, so the double tap fails and releases the held single
    // tap.
    t.ui().advance(0.5);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);

    t.ui().doubleTapAt({50, 50});
    t.ui().advance(0.5);
    EXPECT_EQ(doubles, 1);
    // Still 1 from the first part: the completed double tap must suppress the single one.
    EXPECT_EQ(singles, 1);

    // Shows that the tap count was reset. Had it stayed at 2, this tap would count as a third, end
    // the double tap again and leave singles at 1.
    t.ui().tapAt({60, 60});
    t.ui().advance(0.5);
    EXPECT_EQ(singles, 2);
}

TEST(Gestures, LongPressPhasesAndLocation) {
    UiTestScope t;
    // The view starts at y 100, so a press at window y 150 must read as 50 in the view's own
    // coordinates.
    auto v = std::make_shared<View>(Rect{0, 100, 320, 200});
    t.window().addSubview(v);
    std::vector<std::string> phases;
    Point began;
    auto lp = std::make_shared<LongPressGesture>([&](GestureRecognizer& g) {
        phases.push_back(name(g.state()));
        // The location is taken inside the handler because the finger moves on after Began.
        if (g.state() == GestureState::Began) began = g.locationInView(v.get());
    });
    v->addGestureRecognizer(lp);

    t.ui().press({40, 150});
    // 0.4 s falls short of the default 0.5 s; the further 0.2 s crosses it.
    t.ui().advance(0.4);
    EXPECT_TRUE(phases.empty());
    t.ui().advance(0.2);
    ASSERT_EQ(phases, std::vector<std::string>{"began"});
    EXPECT_DOUBLE_EQ(began.x, 40);
    EXPECT_DOUBLE_EQ(began.y, 50);
    // About 22 points, more than allowableMovement, yet the press goes on because it has already
    // begun.
    t.ui().moveTo({60, 160});
    t.ui().release();
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "changed", "ended"}));

    // Lifted early: nothing; moved too far before the time: fails.
    phases.clear();
    t.ui().tapAt({40, 150});
    t.ui().advance(1);
    EXPECT_TRUE(phases.empty());
    t.ui().press({40, 150});
    // 40 points before the timer fires is over the limit of 10, so the full second that follows
    // must not start the press.
    t.ui().moveTo({80, 150});
    t.ui().advance(1);
    t.ui().release();
    EXPECT_TRUE(phases.empty());

    // Cancelled when the touch is cancelled.
    t.ui().press({40, 150});
    // The press has to reach Began first, so that the handler has a running gesture to see
    // cancelled.
    t.ui().advance(0.6);
    t.window().touchCancelled(1);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "cancelled"}));
}

TEST(Gestures, PanTranslationAndSwipeDirection) {
    UiTestScope t;
    auto v = std::make_shared<View>(Rect{0, 0, 320, 568});
    t.window().addSubview(v);
    std::vector<std::string> phases;
    Point last;
    auto pan = std::make_shared<PanGesture>([&](GestureRecognizer& g) {
        phases.push_back(name(g.state()));
        last = static_cast<PanGesture&>(g).translationInView(v.get());
    });
    v->addGestureRecognizer(pan);
    t.ui().drag({100, 100}, {100, 200}, 10, 0.2);
    // ASSERT rather than EXPECT: front() and back() below need a list that is not empty.
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), "began");
    EXPECT_EQ(phases.back(), "ended");
    // The full 100 points, including the 10 travelled before Began, since translation is measured
    // from touch-down.
    EXPECT_DOUBLE_EQ(last.y, 100);

    // With the pan gone, the next drags are judged by the swipe recognizer alone.
    v->removeGestureRecognizer(pan.get());
    int swipes = 0;
    auto sw = std::make_shared<SwipeGesture>([&](GestureRecognizer&) { ++swipes; });
    sw->direction = SwipeDirectionLeft;
    v->addGestureRecognizer(sw);
    // dx is -100 and dy is 5: over 50 points and more than twice the vertical part, so it counts
    // as left.
    t.ui().drag({200, 100}, {100, 105}, 5, 0.1);
    EXPECT_EQ(swipes, 1);
    // dx is +100, which gives the right bit; the mask holds only left, so the count stays at 1.
    t.ui().drag({100, 100}, {200, 105}, 5, 0.1);  // the other way
    EXPECT_EQ(swipes, 1);
}

TEST(Gestures, RecognizedTapCancelsTouchesInViewButNotControls) {
    UiTestScope t;
    // Records the touch calls that reach the view itself, in order.
    struct Probe : View {
        using View::View;
        std::vector<std::string> log;
        void touchesBegan(const TouchList&) override { log.push_back("began"); }
        void touchesEnded(const TouchList&) override { log.push_back("ended"); }
        void touchesCancelled(const TouchList&) override { log.push_back("cancelled"); }
    };
    auto v = std::make_shared<Probe>(Rect{0, 0, 320, 300});
    t.window().addSubview(v);
    int taps = 0;
    v->addGestureRecognizer(std::make_shared<TapGesture>([&](GestureRecognizer&) { ++taps; }));
    t.ui().tapAt({10, 10});
    EXPECT_EQ(taps, 1);
    // Recognition replaces the view's ended call with a cancelled one.
    EXPECT_EQ(v->log, (std::vector<std::string>{"began", "cancelled"}));

    // A button inside still gets its tap; the ancestor's tap does not fire.
    auto b = std::make_shared<Button>(Rect{100, 100, 80, 40});
    int pressed = 0;
    b->addAction(ControlEventTouchUpInside, [&](Control&) { ++pressed; });
    v->addSubview(b);
    t.ui().tap(b);
    EXPECT_EQ(pressed, 1);
    // Unchanged from the tap before the button was added.
    EXPECT_EQ(taps, 1);
}

TEST(Gestures, RawMultiTouch) {
    UiTestScope t;
    struct Probe : View {
        using View::View;
        int began = 0, moved = 0, ended = 0;
        // Adds up touches, while the two handlers below count calls; two fingers arriving in one
        // list would still give 2.
        void touchesBegan(const TouchList& l) override { began += int(l.size()); }
        void touchesMoved(const TouchList&) override { ++moved; }
        void touchesEnded(const TouchList&) override { ++ended; }
    };
    auto v = std::make_shared<Probe>(Rect{0, 0, 320, 568});
    // Set before the presses so that the view receives the second finger too.
    v->setMultipleTouchEnabled(true);
    t.window().addSubview(v);
    t.ui().press({10, 10}, 1);
    t.ui().press({100, 100}, 2);
    EXPECT_EQ(t.window().activeTouchCount(), 2u);
    t.ui().moveTo({20, 20}, 1);
    t.ui().release(1);
    t.ui().release(2);
    EXPECT_EQ(v->began, 2);
    // Only the first finger moves, and only once.
    EXPECT_EQ(v->moved, 1);
    EXPECT_EQ(v->ended, 2);
    EXPECT_EQ(t.window().activeTouchCount(), 0u);
}
