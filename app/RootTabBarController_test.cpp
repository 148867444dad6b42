#include "app/RootTabBarController.h"

#include <gtest/gtest.h>

#include "app/PageRegistry.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "messages/MessageViewController.h"
#include "platform/foundation/TestLoop.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "service/Service.h"

using namespace platform;

namespace {

class RootTabBarControllerTest : public ::testing::Test {
  protected:
    // The live-rooms tab runs the start-up chain as soon as it shows: it talks to the
    // local stand-in, and the links are reset before the loop goes away.
    void SetUp() override {
        // The pages as the application registers them at launch, whatever ran before.
        registerPages();
        ASSERT_TRUE(svc_.start().ok());
        RequestManage::setEndpointURL(svc_.endpoint());
        stopspeakObserver_ = NotificationCenter::defaultCenter().addObserver(
            "STOPSPEAK", [this](const Notification&) { ++stopspeak_; });
        tabs_ = RootTabBarController::create();
        t_.show(tabs_);
        window_ = t_.windowPtr();
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc_.stop();
    }

    std::shared_ptr<Button> button(int tag) {
        for (auto& v : tabs_->tabBar().subviews())
            if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->tag() == tag) return b;
        return nullptr;
    }
    // The picture each button shows when not touched.
    std::vector<std::string> shownPictures() {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) {
            auto img = button(i)->ownBackgroundImage(ControlStateNormal);
            out.push_back(img ? img->name() : "");
        }
        return out;
    }
    void tap(const std::shared_ptr<View>& v) {
        ASSERT_TRUE(t_.ui().tap(v));
        t_.ui().settle();
    }

    UiTestScope t_;
    TestDataDir dataDir_;
    service::Service svc_;
    int stopspeak_ = 0;
    NotificationCenter::ObserverId stopspeakObserver_{};
    std::shared_ptr<RootTabBarController> tabs_;
    std::shared_ptr<Window> window_;
};

TEST_F(RootTabBarControllerTest, ButtonsAndUnreadDotGeometry) {
    const double xs[] = {0, 64, 128, 192, 256};
    for (int i = 0; i < 5; ++i) {
        auto b = button(i);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->frame(), Rect(xs[i], 0, 64.5, 49)) << i;
    }
    // The buttons show our pictures, not placeholders, and only the first is chosen.
    EXPECT_TRUE(t_.ui().findTag(4));
    // The dot is reachable as the view with tag 2030 inside the bar's view with tag 3.
    auto holder = tabs_->tabBar().viewWithTag(3);
    ASSERT_TRUE(holder);
    auto dot = holder->viewWithTag(2030);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->frame(), Rect(49.5, 3, 10, 10));
    EXPECT_TRUE(dot->isHidden());
    EXPECT_EQ(dot->backgroundColor(), Color::red());
    EXPECT_EQ(dot->borderWidth(), 1.6);
    EXPECT_EQ(dot->cornerRadius(), 5);
    EXPECT_TRUE(dot->clipsToBounds());
    EXPECT_TRUE(std::dynamic_pointer_cast<ImageView>(dot));
}

TEST_F(RootTabBarControllerTest, StartsOnLiveRoomsWithOurPictures) {
    EXPECT_EQ(stopspeak_, 1);  // construction chooses the live-rooms item once
    EXPECT_EQ(tabs_->selectedIndex(), 0);
    EXPECT_EQ(shownPictures(), (std::vector<std::string>{"zhibo_press", "hangqing_nor",
                                                         "kuaixun_nor", "xiaoxi_nor", "wo_nor"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(button(i)->ownBackgroundImage(ControlStateNormal)->isPlaceholder()) << i;
    }
    EXPECT_TRUE(tabs_->pressImageArray().empty());
    EXPECT_EQ(tabs_->play(), tabs_->homenavigationController()->viewControllers().at(0));
    for (int i = 0; i < 5; ++i) {
        auto nav = std::dynamic_pointer_cast<XXNavigationController>(tabs_->viewControllers()[i]);
        ASSERT_TRUE(nav);
        EXPECT_EQ(nav->tabBarItem().tag, i);
        EXPECT_EQ(nav->navigationBar().backgroundImage()->name(), "top_bg");
        EXPECT_EQ(nav->navigationBar().titleTextColor(), Color::white());
        EXPECT_EQ(nav->supportedInterfaceOrientations(), unsigned(OrientationMaskPortrait));
        EXPECT_FALSE(nav->shouldAutorotate());
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageViewController>(
        tabs_->shoppingCartNav()->viewControllers().at(0)));
}

TEST_F(RootTabBarControllerTest, StopSpeakOnEveryTabButNewsFlash) {
    // The start-up chain's loading indicator covers the window until the chain finishes.
    bool finished = false;
    auto finishObserver = NotificationCenter::defaultCenter().addObserver(
        "finishLoading", [&](const Notification&) { finished = true; });
    ASSERT_TRUE(t_.loop().loop().runUntil([&] { return finished; }));
    NotificationCenter::defaultCenter().removeObserver(finishObserver);
    t_.ui().settle();
    struct Case {
        int tab;
        int posts;
    } cases[] = {{1, 1}, {2, 0}, {3, 1}, {4, 1}, {4, 1}, {0, 1}, {2, 0}, {2, 0}};
    for (const Case& c : cases) {
        stopspeak_ = 0;
        tap(button(c.tab));
        // The messages tab asks a guest to log in first; the test closes that page.
        auto messages = tabs_->shoppingCartNav()->viewControllers().at(0);
        for (auto* from :
             {static_cast<ViewController*>(tabs_.get()),
              static_cast<ViewController*>(tabs_->shoppingCartNav().get()), messages.get()}) {
            if (from->presentedViewController()) from->dismissViewController(false);
        }
        t_.ui().settle();
        EXPECT_EQ(stopspeak_, c.posts) << "tab " << c.tab;
        EXPECT_EQ(tabs_->selectedIndex(), c.tab);
        // Exactly one button shows its chosen picture: the chosen tab's.
        auto pics = shownPictures();
        for (int i = 0; i < 5; ++i) {
            bool chosen = pics[size_t(i)].ends_with("_press");
            EXPECT_EQ(chosen, i == c.tab) << "tab " << c.tab << " button " << i;
        }
        EXPECT_EQ(button(c.tab)->ownBackgroundImage(ControlStateHighlighted)->name(),
                  pics[size_t(c.tab)]);
    }
}

TEST_F(RootTabBarControllerTest, SelectNumKeepsTheButtons) {
    stopspeak_ = 0;
    tabs_->selectNum(3);
    t_.ui().runUntilIdle();
    EXPECT_EQ(tabs_->selectedIndex(), 3);
    // A guest on the messages tab sees the login page that the tab's page presents.
    EXPECT_EQ(window_->visibleViewController()->title(), "用户登录");
    EXPECT_TRUE(tabs_->shoppingCartNav()->viewControllers().at(0)->isViewLoaded());
    EXPECT_EQ(shownPictures()[0], "zhibo_press");
    EXPECT_EQ(shownPictures()[3], "xiaoxi_nor");
    EXPECT_EQ(stopspeak_, 0);

    tabs_->selectedWithIndex(1);
    EXPECT_EQ(tabs_->selectedIndex(), 1);
    EXPECT_EQ(shownPictures()[1], "hangqing_press");
    EXPECT_EQ(stopspeak_, 1);

    tabs_->preNum(4);
    EXPECT_EQ(tabs_->selectedIndex(), 4);
    tabs_->preNum(2);
    EXPECT_EQ(tabs_->selectedIndex(), 4);

    NotificationCenter::defaultCenter().postNotificationName("TOUCH_NUM");
    EXPECT_EQ(tabs_->selectedIndex(), 0);
    EXPECT_EQ(shownPictures()[0], "zhibo_press");
}

TEST_F(RootTabBarControllerTest, HidenTabbarHidesBarButtonsAndDot) {
    auto dot = tabs_->tabBar().viewWithTag(3)->viewWithTag(2030);
    dot->setHidden(false);  // as the messages tab does on a new message
    EXPECT_TRUE(dot->isVisibleOnScreen());
    auto& nc = NotificationCenter::defaultCenter();
    nc.postNotificationName("HidenTabbar", Value(true));
    EXPECT_TRUE(tabs_->tabBar().isHidden());
    EXPECT_FALSE(dot->isVisibleOnScreen());
    EXPECT_FALSE(t_.ui().findTag(2030));
    EXPECT_FALSE(button(0)->isVisibleOnScreen());
    nc.postNotificationName("HidenTabbar", Value(false));
    EXPECT_FALSE(tabs_->tabBar().isHidden());
    EXPECT_TRUE(dot->isVisibleOnScreen());
    EXPECT_EQ(t_.ui().findTag(2030), dot);
}

// With the bar hidden the page in view has the whole height, so that a control drawn where the
// bar was (the quote detail's chart buttons) takes a tap.
TEST_F(RootTabBarControllerTest, HiddenBarLeavesItsRoomToThePage) {
    auto page = tabs_->selectedViewController()->view();
    const double full = window_->bounds().height();
    EXPECT_EQ(page->frame().height(), full - TabBar::kHeight);
    auto bottom = std::make_shared<Button>(Rect(0, full - 40, 100, 40));
    int taps = 0;
    bottom->addAction(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    page->addSubview(bottom);

    auto& nc = NotificationCenter::defaultCenter();
    nc.postNotificationName("HidenTabbar", Value(true));
    t_.ui().settle();
    EXPECT_EQ(page->frame().height(), full);
    t_.ui().tapAt({50, full - 20});
    EXPECT_EQ(taps, 1);

    nc.postNotificationName("HidenTabbar", Value(false));
    t_.ui().settle();
    EXPECT_EQ(page->frame().height(), full - TabBar::kHeight);
}

TEST_F(RootTabBarControllerTest, PortraitAndLightStatusBar) {
    EXPECT_EQ(tabs_->supportedInterfaceOrientations(), unsigned(OrientationMaskPortrait));
    EXPECT_EQ(tabs_->preferredStatusBarStyle(), StatusBarStyle::LightContent);
    EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);
    EXPECT_FALSE(window_->isLandscape());
}

TEST_F(RootTabBarControllerTest, DestroyedControllerStopsObserving) {
    auto& nc = NotificationCenter::defaultCenter();
    EXPECT_EQ(nc.observerCount("HidenTabbar"), 1u);
    window_->setRootViewController(nullptr);
    tabs_.reset();
    EXPECT_EQ(nc.observerCount("HidenTabbar"), 0u);
    nc.postNotificationName("HidenTabbar", Value(true));  // nothing left to crash
}

}  // namespace
