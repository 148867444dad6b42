/*
 * Tests the view tree, coordinate conversion, hit testing, the way from a view to its controller,
 * window hooks and the window's background painting. Tests of the tree and geometry alone use bare
 * View objects. Those that need a window, a shown controller or taps create a UiTestScope first
 * and attach their views to its window.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

TEST(View, HierarchyTagsAndZOrder) {
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto a = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto b = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto c = std::make_shared<View>(Rect{0, 0, 10, 10});
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(root->viewWithTag(3), c);
    EXPECT_EQ(root->viewWithTag(9), nullptr);
    EXPECT_EQ(c->superview(), b);
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(root->subviews().back(), a);
    root->sendSubviewToBack(a.get());
    EXPECT_EQ(root->subviews().front(), a);
    // The order becomes a, c, b: a was sent to the back at index 0, and c goes directly above it,
    // which is why index 1 is checked.
    root->insertSubviewAbove(c, a.get());  // moves c from b to root
    EXPECT_EQ(c->superview(), root);
    EXPECT_EQ(root->subviews()[1], c);
    EXPECT_TRUE(b->subviews().empty());
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(root->subviews().size(), 2u);
}

// The parent dies at the end of the inner block while the child lives on. Its superview() must
// then give null, not a dangling parent.
TEST(View, SuperviewIsNotOwned) {
    auto child = std::make_shared<View>();
    {
        auto parent = std::make_shared<View>();
        parent->addSubview(child);
    }
    EXPECT_EQ(child->superview(), nullptr);
}

TEST(View, ConvertPointsThroughBoundsOrigin) {
    auto root = std::make_shared<View>(Rect{0, 0, 320, 568});
    auto scroll = std::make_shared<View>(Rect{10, 20, 100, 100});
    auto inner = std::make_shared<View>(Rect{5, 50, 10, 10});
    root->addSubview(scroll);
    scroll->addSubview(inner);
    scroll->setBounds({0, 30, 100, 100});  // scrolled by 30
    // Each step up adds the frame origin and subtracts the superview's bounds origin. For x, 1 + 5
    // + 10 = 16; for y, 1 + 50 - 30 + 20 = 41.
    Point p = inner->convertPoint({1, 1}, root.get());
    EXPECT_DOUBLE_EQ(p.x, 16);
    EXPECT_DOUBLE_EQ(p.y, 20 + 50 - 30 + 1);
    // Converting back must undo the scroll offset too, giving the starting point (1, 1).
    Point back = inner->convertPointFrom(p, root.get());
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 1);
}

TEST(View, HitTestSkipsHiddenClearAndNonInteractive) {
    // The two subviews have the same frame, so only the state of the upper one decides which is
    // hit. Each property is restored before the next is changed, so one cause is tested at a time.
    auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto under = std::make_shared<View>(Rect{0, 0, 50, 50});
    auto over = std::make_shared<View>(Rect{0, 0, 50, 50});
    root->addSubview(under);
    root->addSubview(over);
    EXPECT_EQ(root->hitTest({10, 10}), over);
    over->setHidden(true);
    EXPECT_EQ(root->hitTest({10, 10}), under);
    over->setHidden(false);
    over->setAlpha(0);
    EXPECT_EQ(root->hitTest({10, 10}), under);
    over->setAlpha(1);
    over->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({10, 10}), under);
    // This point is outside both 50 by 50 subviews but inside root, so root itself is the answer.
    EXPECT_EQ(root->hitTest({60, 60}), root);
    EXPECT_EQ(root->hitTest({100, 100}), nullptr);  // right and bottom edges are outside
    // A subview outside its superview's bounds is not reached.
    auto outside = std::make_shared<View>(Rect{120, 0, 10, 10});
    root->addSubview(outside);
    EXPECT_NE(root->hitTest({125, 5}), outside);
}

TEST(View, ViewControllerThroughResponderChain) {
    UiTestScope t;
    auto vc = std::make_shared<ViewController>();
    t.show(vc);
    auto inner = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto deeper = std::make_shared<Label>(Rect{0, 0, 5, 5});
    vc->view()->addSubview(inner);
    inner->addSubview(deeper);
    // The label is two levels below the controller's view, so the lookup has to climb through
    // views that no controller owns directly.
    EXPECT_EQ(deeper->viewController(), vc);
    EXPECT_EQ(vc->view()->viewController(), vc);
    auto loose = std::make_shared<View>();
    EXPECT_EQ(loose->viewController(), nullptr);
    EXPECT_EQ(inner->window(), &t.window());
}

TEST(View, WindowHooksFollowAttachment) {
    UiTestScope t;
    struct Probe : View {
        int moves = 0;
        void didMoveToWindow() override { ++moves; }
    };
    auto holder = std::make_shared<View>();
    auto probe = std::make_shared<Probe>();
    holder->addSubview(probe);
    // The holder has no window yet, so joining it does not change the probe's window and must not
    // call the hook.
    EXPECT_EQ(probe->moves, 0);
    t.window().addSubview(holder);
    // Only the holder is added, yet the hook has to reach the probe beneath it. Leaving the window
    // counts as a move as well, which brings the total to 2.
    EXPECT_EQ(probe->moves, 1);
    EXPECT_EQ(probe->window(), &t.window());
    holder->removeFromSuperview();
    EXPECT_EQ(probe->moves, 2);
    EXPECT_EQ(probe->window(), nullptr);
}

#include "platform/ui/Gestures.h"

TEST(View, ConstructorsMayBuildSubviewsGesturesAndActions) {
    UiTestScope t;
    struct Panel : View {
        int taps = 0, presses = 0;
        std::shared_ptr<Button> ok;
        // No shared_ptr owns the panel while its constructor runs, so the links made here cannot
        // be taken from one yet. The checks after make_shared show that they still resolve to the
        // owning pointer.
        Panel() : View(Rect{0, 0, 320, 200}) {
            ok = std::make_shared<Button>(Rect{10, 10, 100, 40});
            ok->setTitle("确定");
            ok->addAction(ControlEventTouchUpInside, [this](Control&) { ++presses; });
            addSubview(ok);
            addGestureRecognizer(
                std::make_shared<TapGesture>([this](GestureRecognizer&) { ++taps; }));
        }
    };
    auto p = std::make_shared<Panel>();
    EXPECT_EQ(p->ok->superviewPtr(), p.get());
    EXPECT_EQ(p->ok->superview(), p);
    EXPECT_EQ(p->gestureRecognizers()[0]->view(), p);
    t.window().addSubview(p);
    t.ui().tap("确定");
    // The button covers x 10 to 110 and y 10 to 50, so this point hits only the panel. A taps
    // count of 1 also shows that pressing the button did not fire the panel's gesture.
    t.ui().tapAt({200, 150});
    EXPECT_EQ(p->presses, 1);
    EXPECT_EQ(p->taps, 1);
}

// The window's own background is left out under a first view that covers it with an opaque
// colour; any other first view lets it show.
TEST(Window, BackgroundUnderAnOpaqueFullViewIsNotPainted) {
    // The first two views cover the window, the second reaching from -10 to 390 and 590. The
    // others let the background show: one is 8 points short, one is half transparent, one has
    // rounded corners.
    struct Case {
        Rect frame;
        Color color;
        double radius;
        bool windowFill;
    } cases[] = {{{0, 0, 320, 568}, Color::white(), 0, false},
                 {{-10, -10, 400, 600}, Color::black(), 0, false},
                 {{0, 0, 320, 560}, Color::white(), 0, true},
                 {{0, 0, 320, 568}, Color(1, 1, 1, 0.5), 0, true},
                 {{0, 0, 320, 568}, Color::white(), 8, true}};
    for (const auto& c : cases) {
        Window w(Rect{0, 0, 320, 568});
        auto v = std::make_shared<View>(c.frame);
        v->setBackgroundColor(c.color);
        v->setCornerRadius(c.radius);
        w.addSubview(v);
        RecordingGraphicsContext g;
        w.paint(g);
        const auto fills = g.fills();
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.size(), c.windowFill ? 2u : 1u) << c.frame.width() << " " << c.radius;
        // The view's colour must be the last fill, on top of the window's own when there is one.
        EXPECT_EQ(fills.back().color, c.color);
    }
}
