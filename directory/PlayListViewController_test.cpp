// The classification room lists against the stand-in: the segments of the ranking and
// follows modes, the market strip and pages (two, nine and no markets), the search going to
// the page shown, and the recently heard rooms' bare list.
#include "directory/PlayListViewController.h"

#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/SearchHeaderView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

class PlayListTest : public DirectoryTest {
  protected:
    std::shared_ptr<PlayListViewController> page;

    void open(int mode) {
        // The user id is stored before the page is built, so it is there when the lists send their
        // requests. A failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
        page = std::make_shared<PlayListViewController>();
        page->typeList = mode;
        scope.show(std::make_shared<XXNavigationController>(page));
        settle();
    }
    // One round is not enough for the market modes: the first delivers the 50511 reply that
    // creates the lists, and the second lets those new lists lay out and send their own requests.
    void settle() {
        for (int i = 0; i < 2; ++i) {
            scope.window().layoutIfNeeded();
            ui().advance(1);
            settleRequests();
        }
    }
    // Setting the index does not stand for a tap by itself, so the value-changed event is sent
    // explicitly to reach segmentAction.
    void chooseSegment(int i) {
        page->segControl->setSelectedSegmentIndex(i);
        page->segControl->sendActions(ControlEventValueChanged);
        settle();
    }
    // Null when the strip has no tab i, which the test without markets relies on.
    std::shared_ptr<Button> tab(int i) {
        return std::dynamic_pointer_cast<Button>(
            page->tabView->viewWithTag(PlayListViewController::kTabTagBase + i));
    }
};

TEST_F(PlayListTest, RankingSegmentsSetTheFlag) {
    open(0);
    EXPECT_EQ(page->title(), "直播间排行榜");
    // The number of requests on opening is left open, so the checks look at the last one sent.
    ASSERT_GE(countOf("50523"), 1u);
    EXPECT_EQ(sent("50523").back()["Flag"], Value(1));
    chooseSegment(2);
    EXPECT_EQ(page->playRondTableView->flag, 3);
    EXPECT_EQ(sent("50523").back()["Flag"], Value(3));
}

TEST_F(PlayListTest, FollowsSecondSegmentAsksForRecentRooms) {
    open(1);
    EXPECT_EQ(page->title(), "我的关注");
    EXPECT_TRUE(ui().findClass<SearchHeaderView>());
    // The first segment must not use 50526 at all, so that the single request counted below can be
    // put down to the second segment.
    EXPECT_EQ(countOf("50526"), 0u);
    chooseSegment(1);
    EXPECT_EQ(page->playRondTableView->flag, 2);
    EXPECT_EQ(countOf("50526"), 1u);
}

TEST_F(PlayListTest, TwoMarketsKeepTabsAndPagesTogether) {
    open(3);
    EXPECT_EQ(page->title(), "原油外汇");
    ASSERT_EQ(countOf("50511"), 1u);
    EXPECT_EQ(sent("50511")[0]["MarketId"], Value("1003,1006"));
    const double w = Screen::main().size().width;
    ASSERT_TRUE(page->tabView);
    // Two tabs share the screen, each taking half unless that falls below the minimum of 64.
    EXPECT_EQ(page->titleWidth, std::max(64.0, w / 2));
    EXPECT_EQ(tab(0)->currentTitle(), "原油");
    EXPECT_TRUE(tab(0)->isSelected());
    auto first = page->listWithTag(1731), second = page->listWithTag(1732);
    ASSERT_TRUE(first && second);
    // The ids 7 and 5 come from the rows of the reply, in its order, and not from the ids
    // "1003,1006" that were asked for.
    EXPECT_EQ(first->marketId, 7);
    EXPECT_EQ(second->marketId, 5);
    // Moving the offset from code is no swipe, so the test calls the delegate method itself, as
    // the end of a swipe would.
    page->scroll->setContentOffset({w, 0});
    page->scrollViewDidEndDecelerating(*page->scroll);
    ui().advance(0.3);
    EXPECT_TRUE(tab(1)->isSelected());
    EXPECT_FALSE(tab(0)->isSelected());
    // The second tab has index 1, so its tag is 1349 + 1.
    EXPECT_EQ(page->lastButtonTag, 1350);
    EXPECT_EQ(page->highlight->frame().x(), page->titleWidth);
    // The second page is on show, so it alone receives the key. The first list's empty key proves
    // that the search was not sent to both.
    page->goToSearchWithKey("金");
    settle();
    EXPECT_EQ(second->searchKey, "金");
    EXPECT_EQ(first->searchKey, "");
    EXPECT_EQ(sent("50521").back()["KeyQuery"], Value("金"));
    EXPECT_EQ(sent("50521").back()["MarketId"], Value(5));
}

TEST_F(PlayListTest, NineMarketsScrollTheStripWithinItsEnd) {
    std::string rows;
    for (int i = 0; i < 9; ++i)
        rows += (i ? "," : "") + std::string(R"({"MarketId":)") + std::to_string(100 + i) +
                R"(,"MarketName":"M)" + std::to_string(i) + R"("})";
    svc.setCannedReply("50511", R"({"Code":0,"Data":[)" + rows + "]}");
    open(2);
    const double w = Screen::main().size().width;
    // Holds on screens narrower than 576, where a ninth of the width is less than the minimum of
    // 64.
    EXPECT_EQ(page->titleWidth, 64);
    EXPECT_EQ(page->tabView->contentSize().width, 9 * 64);
    page->scroll->setContentOffset({8 * w, 0});
    page->scrollViewDidEndDecelerating(*page->scroll);
    ui().advance(0.5);
    EXPECT_TRUE(tab(8)->isSelected());
    // Tab 8 starts at 512, and a full screen from there would pass the strip's end, so the offset
    // stops at the content width less the screen width: 256 on a width of 320.
    EXPECT_EQ(page->tabView->contentOffset().x, 9 * 64 - w);
}

TEST_F(PlayListTest, NoMarketsGiveAnEmptyStrip) {
    // The reply succeeds but has no Data, which must be treated like an empty list of markets.
    svc.setCannedReply("50511", R"({"Code":0})");
    open(2);
    ASSERT_TRUE(page->tabView);
    EXPECT_FALSE(tab(0));
    EXPECT_EQ(page->titleWidth, 0);
    // The scroll view is there but holds no list, so the search below finds no target.
    EXPECT_FALSE(page->listWithTag(1731));
    page->goToSearchWithKey("x");  // no page to search: nothing happens
}

TEST_F(PlayListTest, RecentRoomsHaveNoSearchAndNoPullUp) {
    open(5);
    EXPECT_EQ(page->title(), "最近收听");
    EXPECT_FALSE(ui().findClass<SearchHeaderView>());
    // The recent list is wired without a pull-up action, unlike the lists that go through
    // initTableView.
    EXPECT_FALSE(page->playRondTableView->pullUpBlock);
    EXPECT_GE(countOf("50526"), 1u);
}

TEST_F(PlayListTest, OnAirModeSearches) {
    open(4);
    EXPECT_EQ(page->title(), "正在直播");
    // The list begins right under the search header, which is 44 high.
    EXPECT_EQ(page->playRondTableView->frame().y(), 44);
    page->goToSearchWithKey("黄金");
    settle();
    EXPECT_EQ(sent("50515").back()["KeyQuery"], Value("黄金"));
}

}  // namespace
