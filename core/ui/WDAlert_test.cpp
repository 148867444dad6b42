#include "core/ui/WDAlert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace wd_alert_test {

using namespace platform;

namespace {

class WDAlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = t_.windowPtr();
        WDAlert::shareAlert()->HUD = nullptr;
    }
    void TearDown() override {
        for (auto& a : platform::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(0, false);
        WDAlert::shareAlert()->HUD = nullptr;
    }
    static std::vector<std::shared_ptr<ProgressHUD>> huds(const View& host) {
        std::vector<std::shared_ptr<ProgressHUD>> out;
        for (auto& v : host.subviews())
            if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v)) out.push_back(h);
        return out;
    }
    void advance(double s) { t_.ui().advance(s); }
    // The toasts on the window that say an indicator was left up too long.
    size_t limitToasts() const {
        size_t n = 0;
        for (auto& h : huds(*window_))
            n += h->mode == ProgressHUD::Mode::CustomView && h->labelText == WDAlert::kLimitText;
        return n;
    }
    // The loading indicator on the window, shown and not hiding.
    bool indicatorUp() const {
        auto hud = WDAlert::shareAlert()->HUD;
        return hud && !hud->isHiding() && hud->superview().get() == window_.get();
    }

    UiTestScope t_;
    std::shared_ptr<Window> window_;
};

TEST_F(WDAlertTest, AlertHasTitleMessageAndOneButton) {
    WDAlert::alertWithMessage("网络连接失败");
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "提示");
    EXPECT_EQ(alerts[0]->message(), "网络连接失败");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    EXPECT_TRUE(t_.ui().find("网络连接失败"));
    EXPECT_TRUE(t_.ui().tap("确定"));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    WDAlert::alertWithMessage("正文", "标题");
    EXPECT_EQ(platform::AlertView::visibleAlerts().back()->title(), "标题");
}

TEST_F(WDAlertTest, OneLoadingIndicatorAtATime) {
    auto alert = WDAlert::shareAlert();
    EXPECT_EQ(alert, WDAlert::shareAlert());
    alert->hiddenHUD();  // none: nothing happens
    EXPECT_FALSE(alert->HUD);

    alert->showLodingWithTitle("加载中");
    alert->showLodingWithTitle("正在登录");
    advance(1);
    auto shown = huds(*window_);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->labelText, "正在登录");
    EXPECT_EQ(shown[0], alert->HUD);
    EXPECT_TRUE(shown[0]->square);
    EXPECT_EQ(shown[0]->mode, ProgressHUD::Mode::Indeterminate);
    EXPECT_EQ(shown[0]->alpha(), 1);

    alert->hiddenHUD();
    advance(1);
    EXPECT_TRUE(huds(*window_).empty());
    EXPECT_FALSE(alert->HUD);
}

TEST_F(WDAlertTest, TheSpinnerCountsAsDrawnFromTheClockWhileShown) {
    const int before = Animation::clockDrawingCount();
    auto alert = WDAlert::shareAlert();
    WDAlert::showAlertWithMessage("收藏成功", 1);  // text alone: nothing turns
    EXPECT_EQ(Animation::clockDrawingCount(), before);
    alert->showLodingWithTitle("加载中");
    alert->showLodingWithTitle("正在登录");  // replaces the first
    advance(0.5);
    EXPECT_EQ(Animation::clockDrawingCount(), before + 1);
    alert->hiddenHUD();
    advance(2);
    EXPECT_EQ(Animation::clockDrawingCount(), before);
}

TEST_F(WDAlertTest, IndicatorInAViewThenOnTheWindow) {
    auto alert = WDAlert::shareAlert();
    auto page = std::make_shared<View>(Rect(0, 64, 320, 455));
    window_->addSubview(page);
    alert->showLodingWithTitle("加载中", page);
    advance(1);
    ASSERT_EQ(huds(*page).size(), 1u);
    EXPECT_EQ(huds(*page)[0]->frame(), Rect(0, 0, 320, 455));
    alert->showLodingWithTitle("请稍候", "正在提交订单", nullptr);
    advance(1);
    EXPECT_TRUE(huds(*page).empty());
    ASSERT_EQ(huds(*window_).size(), 1u);
    EXPECT_EQ(huds(*window_)[0]->detailsLabelText, "正在提交订单");
    advance(25);
    EXPECT_EQ(huds(*window_).size(), 1u);  // stays until hidden
    alert->hiddenHUD();
    advance(1);
    EXPECT_TRUE(huds(*window_).empty());
}

TEST_F(WDAlertTest, ToastsLiveApartFromTheIndicator) {
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("加载中");
    advance(0.5);
    auto indicator = alert->HUD;
    WDAlert::showAlertWithMessage("收藏成功", 2);
    advance(0.1);
    EXPECT_EQ(alert->HUD, indicator);
    EXPECT_EQ(huds(*window_).size(), 2u);
    auto toast = huds(*window_).back();
    EXPECT_EQ(toast->labelText, "收藏成功");
    EXPECT_EQ(toast->mode, ProgressHUD::Mode::CustomView);

    EXPECT_TRUE(t_.ui().find("收藏成功"));
    EXPECT_EQ(toast->alpha(), 1.0);  // readable at once, for its whole time
    EXPECT_TRUE(t_.ui().find("加载中"));
    alert->hiddenHUD();
    advance(0.5);
    EXPECT_FALSE(t_.ui().find("加载中"));
    EXPECT_TRUE(t_.ui().find("收藏成功"));
    ASSERT_EQ(huds(*window_).size(), 1u);  // the toast survives hiddenHUD
    EXPECT_EQ(huds(*window_)[0], toast);
    advance(1.3);  // 1.9 s after the toast
    EXPECT_EQ(huds(*window_).size(), 1u);
    EXPECT_EQ(toast->alpha(), 1.0);
    advance(0.5);  // its 2 s and the fade have passed
    EXPECT_TRUE(huds(*window_).empty());
    EXPECT_FALSE(t_.ui().find("收藏成功"));
}

// The loading indicator holds the screen; a toast only tells, and the page under it still
// takes a tap.
TEST_F(WDAlertTest, TheIndicatorTakesTouchesAToastDoesNot) {
    int pressed = 0;
    auto button = std::make_shared<Button>(Rect(10, 30, 60, 30));
    button->setTitle("返回");
    button->addAction(ControlEventTouchUpInside, [&pressed](Control&) { ++pressed; });
    window_->addSubview(button);
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("邀请中...");
    advance(0.5);
    ASSERT_TRUE(t_.ui().tap(button));
    EXPECT_EQ(pressed, 0);
    alert->hiddenHUD();
    WDAlert::showAlertWithMessage(WDAlert::kLimitText, 3);
    advance(0.5);
    ASSERT_EQ(limitToasts(), 1u);
    ASSERT_TRUE(t_.ui().tap(button));
    EXPECT_EQ(pressed, 1);
}

TEST_F(WDAlertTest, ToastsStackAndGoInsideAView) {
    auto page = std::make_shared<View>(Rect(0, 0, 320, 200));
    window_->addSubview(page);
    WDAlert::showAlertWithMessage("一", 1, page);
    WDAlert::showAlertWithMessage("二", 3, page);
    advance(0.1);
    ASSERT_EQ(huds(*page).size(), 2u);
    EXPECT_EQ(huds(*page)[1]->labelText, "二");  // the latest on top
    advance(1.5);
    ASSERT_EQ(huds(*page).size(), 1u);
    EXPECT_EQ(huds(*page)[0]->labelText, "二");
    advance(2);
    EXPECT_TRUE(huds(*page).empty());
}

TEST_F(WDAlertTest, DelayedIndicatorHidesItself) {
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("同步中", nullptr, 1.5);
    advance(1.4);
    EXPECT_EQ(huds(*window_).size(), 1u);
    advance(0.5);
    EXPECT_TRUE(huds(*window_).empty());
    EXPECT_FALSE(alert->HUD);
}

// A request that never comes back leaves no indicator up for ever: 30 s after it was shown,
// one that nothing has hidden goes by itself and says so.
TEST_F(WDAlertTest, IndicatorNothingHidesGoesAtTheLimit) {
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("邀请中...");
    advance(29.9);
    EXPECT_TRUE(indicatorUp());
    EXPECT_EQ(limitToasts(), 0u);
    advance(0.1);
    EXPECT_FALSE(indicatorUp());
    EXPECT_EQ(limitToasts(), 1u);
    EXPECT_TRUE(t_.ui().find("数据请求超时"));
    advance(0.5);
    EXPECT_FALSE(alert->HUD);
    EXPECT_FALSE(t_.ui().find("邀请中..."));
    advance(2.3);  // the toast stands for its 3 s
    EXPECT_EQ(limitToasts(), 1u);
    advance(1);
    EXPECT_EQ(limitToasts(), 0u);
    EXPECT_TRUE(huds(*window_).empty());
    // Nothing else falls due later.
    advance(60);
    EXPECT_TRUE(huds(*window_).empty());
}

// The limit follows the indicator on screen: a new one starts it again, hiding ends it, and
// one shown with a delay of its own keeps that delay (longer or shorter) and no toast.
TEST_F(WDAlertTest, LimitRestartsStopsAndYieldsToAnOwnDelay) {
    auto alert = WDAlert::shareAlert();
    struct Step {
        const char* what;
        std::function<void()> act;
        double after;  // seconds to advance after the step
        bool up;       // an indicator is up then
        size_t toasts;
    };
    const Step steps[] = {
        {"first indicator", [&] { alert->showLodingWithTitle("加载中"); }, 20, true, 0},
        {"a new one restarts the limit", [&] { alert->showLodingWithTitle("正在登录"); }, 10.5,
         true, 0},
        {"its own 30 s pass", [] {}, 20, false, 1},
        {"the toast goes", [] {}, 3.5, false, 0},
        {"shown and hidden", [&] { alert->showLodingWithTitle("请稍后"); }, 10, true, 0},
        {"hiding ends the limit", [&] { alert->hiddenHUD(); }, 40, false, 0},
        {"an own delay longer than the limit",
         [&] { alert->showLodingWithTitle("同步中", nullptr, 45); }, 44, true, 0},
        {"ends at that delay", [] {}, 1.5, false, 0},
        {"an indicator replaced by one with a delay", [&] { alert->showLodingWithTitle("加载中"); },
         20, true, 0},
        {"the delay of the new one counts",
         [&] { alert->showLodingWithTitle("抢红包中...", window_, 15); }, 14, true, 0},
        {"and only that", [] {}, 30, false, 0},
    };
    for (const auto& step : steps) {
        step.act();
        advance(step.after);
        EXPECT_EQ(indicatorUp(), step.up) << step.what;
        EXPECT_EQ(limitToasts(), step.toasts) << step.what;
    }
}

TEST_F(WDAlertTest, IndicatorDrawsBoxSpinnerAndTexts) {
    auto alert = WDAlert::shareAlert();
    alert->showLodingWithTitle("加载中", "请稍候", nullptr);
    advance(0.5);
    RecordingGraphicsContext g;
    alert->HUD->draw(g, alert->HUD->bounds());
    EXPECT_EQ(g.textStrings(), (std::vector<std::string>{"加载中", "请稍候"}));
    ASSERT_FALSE(g.fills().empty());
    Rect box = g.fills()[0].bounds;
    EXPECT_NEAR(box.width(), box.height(), 1e-9);  // square
    EXPECT_NEAR(box.midX(), 160, 1e-9);
    EXPECT_EQ(g.strokes().size(), 12u);  // spinner spokes
}

// A toast over a page's text hides it: inside its box nothing of what lies under it shows,
// only its own text. The box stands in the middle of the window, as it does over a white
// page.
TEST_F(WDAlertTest, NothingUnderAToastShowsThroughItsBox) {
    window_->setBackgroundColor(Color::white());
    auto shoot = [this](bool withButton) {
        std::shared_ptr<Button> button;
        if (withButton) {
            // A red button with a white title under the middle of the window (the buy page's).
            button = std::make_shared<Button>(Rect(10, 262, 300, 44));
            button->setTitle("确认购买确认购买确认购买");
            button->setTitleColor(Color::white());
            button->setBackgroundColor(Color::rgb(252, 13, 27));
            window_->addSubview(button);
        }
        WDAlert::showAlertWithMessage("购买成功", 2.0);
        advance(0.1);
        auto shown = huds(*window_);
        EXPECT_EQ(shown.size(), 1u);
        const Rect box = shown.empty() ? Rect() : shown[0]->boxRect();
        Surface shot = window_->snapshot(2.0);
        advance(3);
        if (button) button->removeFromSuperview();
        return std::pair{box, std::move(shot)};
    };
    const auto [plainBox, plain] = shoot(false);
    const auto [box, over] = shoot(true);
    ASSERT_EQ(box, plainBox);
    EXPECT_NEAR(box.midX(), 160, 0.5);
    EXPECT_NEAR(box.midY(), 284, 0.5);
    // Within the box (its rounded corners left out), the pixels are the same whatever lies
    // under it.
    int differ = 0;
    for (int y = int(box.minY() * 2) + 20; y < int(box.maxY() * 2) - 20; ++y)
        for (int x = int(box.minX() * 2) + 20; x < int(box.maxX() * 2) - 20; ++x) {
            const Color a = plain.pixel(x, y), b = over.pixel(x, y);
            differ += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.02;
        }
    EXPECT_EQ(differ, 0) << "pixels of what lies under the toast show through it";
}

}  // namespace

}  // namespace wd_alert_test
