/*
 * Checks the order of lifecycle callbacks, the frames and the links between controllers in
 * navigation, modal and tab bar containers, all inside a test window. Each Page appends its
 * callbacks to the shared gLog, so one list shows how the calls of several controllers interleave.
 * Tests that compare the log clear it just before the step they check. An animated transition
 * needs settle() to finish, while an unanimated one is checked right after the call.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// Lives across tests, so entries of an earlier test stay in it until the next clear().
std::vector<std::string> gLog;

class Page : public ViewController {
  public:
    explicit Page(std::string n) : name_(std::move(n)) { setTitle(name_); }
    void viewDidLoad() override { gLog.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { gLog.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { gLog.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { gLog.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { gLog.push_back(name_ + ".didDisappear"); }
    unsigned supportedInterfaceOrientations() const override { return mask; }
    // Read through supportedInterfaceOrientations(). A test that wants landscape sets it before
    // presenting the page.
    unsigned mask = OrientationMaskPortrait;
    std::string name_;
};

using Log = std::vector<std::string>;
}  // namespace

TEST(Navigation, PushAndPopLifecycleInOrder) {
    UiTestScope t;
    gLog.clear();
    auto a = std::make_shared<Page>("A");
    auto nav = std::make_shared<NavigationController>(a);
    t.show(nav);
    EXPECT_EQ(gLog, (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_TRUE(t.ui().find("A"));  // the bar's title

    gLog.clear();
    auto b = std::make_shared<Page>("B");
    nav->pushViewController(b, true);
    // With animation the push returns halfway: B is loaded and both "will" calls are made, but the
    // "did" calls wait for the transition that settle() runs to its end.
    EXPECT_EQ(gLog, (Log{"B.load", "A.willDisappear", "B.willAppear"}));
    t.ui().settle();
    EXPECT_EQ(gLog,
              (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    // A stays on the stack, but once covered its view is out of the window.
    EXPECT_FALSE(a->view()->window());
    // The page starts below the 64 points at the top and gets the other 504 of the 568.
    EXPECT_EQ(b->view()->frame(), Rect(0, 64, 320, 568 - 64));

    // The default back button pops.
    gLog.clear();
    // An assertion rather than an expectation, because everything after it relies on the pop
    // having started.
    ASSERT_TRUE(t.ui().tap("‹ 返回"));
    t.ui().settle();
    EXPECT_EQ(gLog, (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(b->parentViewController(), nullptr);

    auto c = std::make_shared<Page>("C");
    auto d = std::make_shared<Page>("D");
    nav->pushViewController(c, false);
    nav->pushViewController(d, false);
    gLog.clear();
    // C and D are both returned, but only D and A log anything: C lies in the middle of the stack
    // and is not on screen, so it gets no disappearance calls.
    auto popped = nav->popToRootViewController(false);
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(gLog, (Log{"D.willDisappear", "A.willAppear", "D.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST(Navigation, BarItemsTitleViewAndHiddenBar) {
    UiTestScope t;
    auto a = std::make_shared<Page>("A");
    auto title = std::make_shared<Label>(Rect{0, 0, 100, 30});
    title->setText("自定义");
    // The title view stands in for the text title and is found by its own text.
    a->navigationItem().titleView = title;
    int taps = 0;
    a->navigationItem().rightBarButtonItem = BarButtonItem::withTitle("收藏", [&] { ++taps; });
    auto nav = std::make_shared<NavigationController>(a);
    nav->navigationBar().setTitleTextColor(Color::white());
    t.show(nav);
    EXPECT_TRUE(t.ui().find("自定义"));
    EXPECT_TRUE(t.ui().tap("收藏"));
    EXPECT_EQ(taps, 1);
    nav->setNavigationBarHidden(true);
    // Hiding the bar changes the page's frame through layout, so a pass is forced before the frame
    // is read. The page then starts at 0 instead of below the bar.
    t.window().layoutIfNeeded();
    EXPECT_EQ(a->view()->frame().y(), 0);
    EXPECT_FALSE(t.ui().find("收藏"));
}

TEST(Presentation, ModalLifecycleAndCompletion) {
    UiTestScope t;
    auto a = std::make_shared<Page>("A");
    t.show(a);
    gLog.clear();
    auto m = std::make_shared<Page>("M");
    bool presented = false;
    a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_EQ(gLog, (Log{"M.load", "A.willDisappear", "M.willAppear"}));
    // The completion belongs to the end of the transition, not to the call that starts it.
    EXPECT_FALSE(presented);
    t.ui().settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(gLog,
              (Log{"M.load", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
    EXPECT_EQ(a->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), a.get());
    EXPECT_EQ(t.window().topPresentedController(), m);

    gLog.clear();
    bool dismissed = false;
    m->dismissViewController(true, [&] { dismissed = true; });
    t.ui().settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(gLog, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    // Dismissal puts A's view back in the window and takes M's out.
    EXPECT_TRUE(a->view()->window());
    EXPECT_FALSE(m->view()->window());
}

TEST(Presentation, LandscapeControllerTurnsTheWindow) {
    UiTestScope t;
    auto a = std::make_shared<Page>("A");
    t.show(a);
    auto room = std::make_shared<Page>("Room");
    // Must be set before presenting, since the window turns during that call. Its 320 x 568
    // becomes 568 x 320, and dismissing returns to A, which allows portrait only.
    room->mask = OrientationMaskLandscape;
    a->presentViewController(room, false);
    EXPECT_TRUE(t.window().isLandscape());
    EXPECT_EQ(room->view()->frame(), Rect(0, 0, 568, 320));
    room->dismissViewController(false);
    EXPECT_FALSE(t.window().isLandscape());
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 568));
}

TEST(TabBar, SwitchingTabsAndHidingTheBarForPushedPages) {
    UiTestScope t;
    gLog.clear();
    auto a = std::make_shared<Page>("A");
    auto b = std::make_shared<Page>("B");
    auto navA = std::make_shared<NavigationController>(a);
    auto navB = std::make_shared<NavigationController>(b);
    auto tab = std::make_shared<TabBarController>();
    tab->setViewControllers({navA, navB});
    t.show(tab);
    // Only the selected tab is loaded. B has no entry here because its view is not needed until
    // its tab is chosen.
    EXPECT_EQ(gLog, (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(navA->view()->frame(), Rect(0, 0, 320, 568 - 49));
    EXPECT_EQ(tab->tabBar().frame(), Rect(0, 568 - 49, 320, 49));

    gLog.clear();
    tab->setSelectedIndex(1);
    // Unlike a push, where the new page loads first, the old tab hears willDisappear before B
    // loads.
    EXPECT_EQ(gLog,
              (Log{"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(b->tabBarController(), tab);

    auto pushed = std::make_shared<Page>("P");
    // Set before the push, which is when the bar is hidden. The navigation view then grows from
    // 519 to the full 568 points, and the pop gives the 49 points back.
    pushed->setHidesBottomBarWhenPushed(true);
    navB->pushViewController(pushed, false);
    EXPECT_EQ(navB->view()->frame().height(), 568);
    EXPECT_FALSE(tab->tabBar().frameInWindow().intersects(t.window().bounds()));
    navB->popViewController(false);
    EXPECT_EQ(navB->view()->frame().height(), 568 - 49);
    tab->setSelectedIndex(7);  // out of range: nothing
    EXPECT_EQ(tab->selectedIndex(), 1);
}

TEST(Controller, LayoutCallsAroundTheRootView) {
    UiTestScope t;
    // Counts layout passes, so that missing and superfluous ones both show up.
    struct Laid : ViewController {
        int will = 0, did = 0;
        void viewWillLayoutSubviews() override { ++will; }
        void viewDidLayoutSubviews() override { ++did; }
    };
    auto vc = std::make_shared<Laid>();
    t.show(vc);
    t.window().layoutIfNeeded();
    EXPECT_EQ(vc->will, 1);
    EXPECT_EQ(vc->did, 1);
    // A new height makes another pass necessary, which raises both counters to 2.
    vc->view()->setFrame({0, 0, 320, 400});
    t.window().layoutIfNeeded();
    EXPECT_EQ(vc->will, 2);
    // Nothing has changed since the last pass, so this call must not lay out again and did stays
    // at 2.
    t.window().layoutIfNeeded();
    EXPECT_EQ(vc->did, 2);
}
