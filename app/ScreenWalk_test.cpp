// Walks every screen a user can reach today, headless, against the local service stand-in:
// each one is written as a PNG into <build>/screen-walk/, and none of them may draw the
// neutral placeholder where a picture was asked for (a named picture that does not exist, or
// a picture from an address that never arrived).
#include <filesystem>
#include <sstream>

#include "app/ScreenWalkFixture.h"
#include "core/pages/LeaderPageViewController.h"
#include "core/ui/ViewGeometry.h"
#include "directory/ForCastDetailNewViewController.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"

namespace {

class ScreenWalkTest : public ScreenWalk {
  protected:
    ScreenWalkTest() : ScreenWalk("screen-walk") {}

    // The page's back button: ours, or the navigation bar's own on a page not built yet.
    void back() {
        auto button = ui().findAccessibility("back");
        if (!button) button = ui().findContaining("返回");
        ASSERT_TRUE(ui().tap(button));
        settle();
    }
};

TEST_F(ScreenWalkTest, EveryReachableScreenDrawsRealPictures) {
    launch();
    screen("guide-1");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kPageControlTag)));
        settle();
    }
    screen("guide-last");
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    screen("live-rooms");

    // The live-rooms tab: its sort menu, the "only on air" box ticked, the search header.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    screen("live-rooms-sort");
    ASSERT_TRUE(ui().tap("综合排行"));
    settle();
    // On another category the "only on air" box can be ticked.
    ASSERT_TRUE(ui().tap("原油"));
    screen("category");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    settle();
    ASSERT_TRUE(ui().tap("只显示在播"));
    screen("category-sort-on-air");
    ASSERT_TRUE(ui().tap("只显示在播"));
    settle();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    settle();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    screen("live-rooms-search");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    settle();

    // The collected and recent rooms.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("收藏")));
    screen("collected-rooms");
    auto segments = ui().findClass<platform::SegmentedControl>();
    ASSERT_TRUE(segments);
    const platform::Rect f = segments->frameInWindow();
    ui().tapAt({f.x() + f.width() * 0.75, f.center().y});
    screen("recent-rooms");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("返回")));
    settle();

    // A room with a password, then one without.
    ASSERT_TRUE(ui().tap("原油行情直击"));
    screen("room-password");
    ASSERT_TRUE(ui().tap("取消"));
    settle();
    ASSERT_TRUE(ui().tap("原油早盘播报"));
    screen("room");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("返回")));
    settle();
    ASSERT_TRUE(ui().tap("确定"));
    settle();

    // The other tabs, then the "me" tab and every page it leads to.
    for (int tag : {1, 2, 3}) {
        ASSERT_TRUE(ui().tap(ui().findTag(tag)));
        screen("tab-" + std::to_string(tag));
    }
    // The quotes tab with its first-visit chooser closed: the watchlist page.
    ASSERT_TRUE(ui().tap(ui().findTag(1)));
    settle();
    if (auto close = ui().findAccessibility("close")) {
        ASSERT_TRUE(ui().tap(close));
    }
    screen("quotes-watchlist");
    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    screen("me");
    for (const char* row :
         {"功能设置", "意见反馈", "帮助中心", "关于我们", "分析师广场", "我的钱包", "编辑资料"}) {
        ASSERT_TRUE(ui().tap(row)) << row;
        screen(std::string("me-") + row);
        back();
    }
    ASSERT_TRUE(ui().tap(ui().findContaining("版本更新")));
    screen("me-version");
}

}  // namespace

// From the "me" tab to the analyst square, an analyst, a forecast, a praise and a comment.
TEST_F(ScreenWalkTest, AnalystSquareToAForecastWithPraiseAndComment) {
    dir = std::string(FL_BINARY_DIR) + "/screen-walk-analysts";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    launch();
    waitForReplies();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kPageControlTag)));
        settle();
    }
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    screen("live-rooms");
    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    screen("me");
    ASSERT_TRUE(ui().tap("分析师广场"));
    screen("square");
    ASSERT_TRUE(ui().tap("最活跃排行"));
    screen("square-active");
    ASSERT_TRUE(ui().tap("最佳人气"));
    settle();

    ASSERT_TRUE(ui().tap("金牛老李"));
    screen("analyst-rooms");
    ASSERT_TRUE(ui().tap("简介"));
    screen("analyst-profile");
    ASSERT_TRUE(ui().tap("预测"));
    screen("analyst-forecasts");

    ASSERT_TRUE(ui().tap("黄金短线看多"));
    screen("forecast");
    auto praises = [&] {
        auto label = std::dynamic_pointer_cast<platform::Label>(
            ui().findTag(ForCastDetailNewViewController::kPraiseLabelTag));
        return label ? label->text() : std::string();
    };
    EXPECT_EQ(praises(), "7");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("赞")));
    screen("forecast-praised");
    EXPECT_EQ(praises(), "8");

    // The input row has no opener on the screen: the walk unfolds it as the page would.
    auto praise = ui().findAccessibility("赞");
    ASSERT_TRUE(praise);
    auto page = std::dynamic_pointer_cast<ForCastDetailNewViewController>(
        ViewAdditions::viewController(*praise));
    ASSERT_TRUE(page);
    page->showText();
    settle();
    ASSERT_TRUE(ui().tap(page->textview()));
    ASSERT_TRUE(ui().type("分析到位<br>受教了"));
    screen("forecast-comment-typed");
    ASSERT_TRUE(ui().tap("发送"));
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().exists("评论成功"));
    screen("forecast-commented");
    EXPECT_TRUE(ui().exists("分析到位 受教了"));
    EXPECT_TRUE(ui().exists("评论 3"));
}
