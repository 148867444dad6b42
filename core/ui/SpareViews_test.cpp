// The toolbox views: picture alert, looping banner, star rating, loading button, text view
// that never takes the focus.
#include <gtest/gtest.h>

#include "core/ui/AlertView.h"
#include "core/ui/EScrollerView.h"
#include "core/ui/InputTextView.h"
#include "core/ui/LoadingView.h"
#include "core/ui/WineRatingView.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::Rect;

namespace {

class SpareViewsTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    // The main screen is shared by the whole process, so a size set by one test would otherwise
    // carry over into the next.
    void TearDown() override {
        platform::Screen::main().setSize({320, 568});
        platform::Screen::main().setScale(2);
    }
};

// Keeps each index in order, so comparing the whole list also proves that the alert reported just
// one click.
struct ClickRecorder : AlertViewDelegate {
    std::vector<int> clicks;
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { clicks.push_back(index); }
};

TEST_F(SpareViewsTest, AlertIsAsHighAsTheScreenClass) {
    auto tall = AlertView::create("t", "m", {}, "确定", "取消");
    EXPECT_EQ(tall->frame().size.height, 568);
    // The size has to change before the second alert is made, since its height is checked straight
    // after creation.
    platform::Screen::main().setSize({320, 480});
    auto small = AlertView::create("t", "m", {}, "确定", "取消");
    EXPECT_EQ(small->frame().size.height, 480);
}

TEST_F(SpareViewsTest, AlertReportsItsButtonAndFadesAway) {
    auto delegate = std::make_shared<ClickRecorder>();
    auto alert = AlertView::create("标题", "内容", delegate, "确定", "取消");
    EXPECT_EQ(alert->alpha(), 0);
    alert->show();
    scope.ui().advance(0.6);
    EXPECT_EQ(alert->alpha(), 1);
    ASSERT_TRUE(scope.ui().tap("取消"));
    // Buttons count from 0 in the order passed to create, so "取消", the second, reports 1. The
    // delegate hears of the tap while the alert is still on screen; the alert leaves its superview
    // only during the next 0.6 seconds.
    EXPECT_EQ(delegate->clicks, std::vector<int>{1});
    EXPECT_TRUE(alert->superview());
    scope.ui().advance(0.6);
    EXPECT_FALSE(alert->superview());
}

struct IndexRecorder : EScrollerViewDelegate {
    std::vector<unsigned> taps;
    void EScrollerViewDidClicked(unsigned index) override { taps.push_back(index); }
};

// Three pictures become five pages, with a copy of the last in front and of the first behind. Page
// n starts at n * 320, so the real pictures sit at 320, 640 and 960. Coming to rest on a copy
// jumps to its real twin: 0 goes to 960, and 1280 to 320.
TEST_F(SpareViewsTest, BannerPagesRoundBothWays) {
    auto banner = EScrollerView::create(Rect(0, 0, 320, 150), {"a", "b", "c"}, {"A", "B", "C"});
    scope.window().addSubview(banner);
    EXPECT_EQ(banner->imageArray, (std::vector<std::string>{"c", "a", "b", "c", "a"}));
    EXPECT_EQ(banner->noteTitle->text(), "A");
    auto& sv = *banner->scrollView;
    sv.setContentOffset({0, 0});  // swiped right from the first picture: the copy of the last
    // The title follows the offset at once; the jump waits for the end of deceleration, which the
    // test reports by hand.
    EXPECT_EQ(banner->noteTitle->text(), "C");
    banner->scrollViewDidEndDecelerating(sv);
    EXPECT_EQ(sv.contentOffset().x, 3 * 320);
    sv.setContentOffset({4 * 320, 0});  // on from the third: the copy of the first
    EXPECT_EQ(banner->noteTitle->text(), "A");
    banner->scrollViewDidEndDecelerating(sv);
    EXPECT_EQ(sv.contentOffset().x, 320);

    auto delegate = std::make_shared<IndexRecorder>();
    banner->delegate = delegate;
    sv.setContentOffset({2 * 320, 0});
    scope.ui().tapAt({160, 60});
    // The reported index counts pages with the leading copy as 0, so offset 640 gives 2, which is
    // picture "b".
    EXPECT_EQ(delegate->taps, std::vector<unsigned>{2});
}

// The lit width is the score's share of ten over 175 points: 5 gives 87.5 and 10 the full width. A
// score of 0 also hides the lit image. The 1 by 1 size passed in is replaced by the view's own 175
// by 30.
TEST_F(SpareViewsTest, RatingLightsItsShareOfTheStars) {
    WineRatingView rating(Rect(10, 10, 1, 1));
    EXPECT_EQ(rating.frame().size, platform::Size(175, 30));
    for (auto [score, width] : {std::pair{0.f, 0.0}, {5.f, 87.5}, {10.f, 175.0}}) {
        rating.setScoreNum(score);
        // Layout is run by hand because the view is in no window and its width is read on the next
        // lines.
        rating.layoutSubviews();
        EXPECT_EQ(rating.lightImageView->isHidden(), score == 0) << score;
        EXPECT_DOUBLE_EQ(rating.lightImageView->frame().size.width, width) << score;
    }
}

// The view accepts touches only after a failure, when the reload part replaces the spinner and the
// loading part. Clearing the failure has to undo all four changes.
TEST_F(SpareViewsTest, LoadingButtonTurnsIntoReload) {
    LoadingView v(Rect(0, 0, 320, 400));
    v.setLoadFail(true);
    EXPECT_TRUE(v.isEnabled());
    EXPECT_TRUE(v.activeView->isHidden());
    EXPECT_TRUE(v.loadingView->isHidden());
    EXPECT_FALSE(v.click_loadView->isHidden());
    v.setLoadFail(false);
    EXPECT_FALSE(v.isEnabled());
    EXPECT_FALSE(v.activeView->isHidden());
    EXPECT_FALSE(v.loadingView->isHidden());
    EXPECT_TRUE(v.click_loadView->isHidden());
}

// The action depends on noShowKeyboard: with the flag at its default, the first tap runs nothing,
// and once it is set the same tap runs the action once. The focus is checked after both taps, so
// neither setting may take it.
TEST_F(SpareViewsTest, TextViewRunsItsActionInsteadOfTakingTheFocus) {
    auto tv = std::make_shared<InputTextView>(Rect(0, 100, 320, 80));
    scope.window().addSubview(tv);
    int runs = 0;
    tv->tapTextAction = [&](InputTextView&) { ++runs; };
    scope.ui().tap(tv);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(tv->isFirstResponder());
    tv->noShowKeyboard = true;
    scope.ui().tap(tv);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(tv->isFirstResponder());
}

}  // namespace
