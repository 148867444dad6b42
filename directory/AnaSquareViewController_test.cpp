// The analyst square against the stand-in: its three lists, paging, search, tabs, the
// ranking marks and opening an analyst.
#include "directory/AnaSquareViewController.h"

#include "directory/DirectoryTestSupport_test.h"
#include "directory/PersonDeatilViewController.h"
#include "directory/PlayNewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Puts a navigation controller with a plain root on screen, so that the page can be pushed as in
// the app and a tapped tile has somewhere to push to. A test sets its canned replies before
// open(), because opening loads the lists.
class AnaSquareTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<AnaSquareViewController> page;

    void SetUp() override {
        DirectoryTest::SetUp();
        nav = std::make_shared<NavigationController>(root);
        scope.show(nav);
    }
    // Layout and requests can set each other off, so three rounds of both let the page come to
    // rest before a test looks at it.
    void open() {
        page = std::make_shared<AnaSquareViewController>();
        nav->pushViewController(page, false);
        for (int i = 0; i < 3; ++i) {
            scope.window().layoutIfNeeded();
            settleRequests();
        }
    }
    // A reply with n analysts, Ids counting up from 2001 and names from 0; analysts(2) holds 2001
    // and 2002. The comma goes before each entry except the first.
    static std::string analysts(int n) {
        std::string s = "{\"Code\":0,\"Data\":[";
        for (int i = 0; i < n; ++i) {
            s += (i ? "," : "") + std::string("{\"Id\":") + std::to_string(2001 + i) +
                 ",\"NickName\":\"分析师" + std::to_string(i) + "\",\"HeadImg\":\"\"}";
        }
        return s + "]}";
    }
    // Asks the list for the cell directly, so a row need not be scrolled into sight.
    std::shared_ptr<PlayNewCell> cellAt(AnaSquareTableView& list, int row) {
        return std::dynamic_pointer_cast<PlayNewCell>(
            list.cellForRowAtIndexPath(list, IndexPath{0, row}));
    }
    // Picks the requests of one list by its "Categroy": "2" for zuijiarenqi, "3" for zuihuoyue,
    // "1" for fenxishiguangchang. Tests read the latest one with back().
    std::vector<Value> squareRequests(const char* category) {
        std::vector<Value> out;
        for (auto& v : sent("190390"))
            if (v["Categroy"].string() == category) out.push_back(v);
        return out;
    }
};

TEST_F(AnaSquareTest, NineAnalystsOfferNoMoreAndTenDo) {
    svc.setCannedReply("190390", analysts(9));
    open();
    auto& list = *page->zuijiarenqi;
    // Nine analysts fill three rows exactly, and being fewer than a page of ten they end the
    // paging.
    EXPECT_EQ(list.numberOfRowsInSection(list, 0), 3);
    EXPECT_FALSE(list.isMore);
    EXPECT_EQ(squareRequests("2").size(), 1u);
    EXPECT_EQ(squareRequests("3").size(), 1u);
    // The third list sends its keyword even when it is empty.
    EXPECT_EQ(squareRequests("1").back()["KeyQuery"].string(), "");

    svc.setCannedReply("190390", analysts(10));
    // A reload starts again at page 1, so the ten replace the nine instead of adding up to
    // nineteen.
    list.sentRequest();
    settleRequests();
    EXPECT_EQ(list.numberOfRowsInSection(list, 0), 4);
    EXPECT_TRUE(list.isMore);
    // The tenth analyst sits at position 9: row 3, first tile. The tiles beside it have no data
    // and must be hidden.
    auto last = cellAt(list, 3);
    EXPECT_FALSE(last->assetArray[0]->isHidden());
    EXPECT_TRUE(last->assetArray[1]->isHidden());
    EXPECT_TRUE(last->isAnaliyst);
    // A second page of fewer than ten stops further pages.
    svc.setCannedReply("190390", analysts(4));
    list.loadMoreAction();
    settleRequests();
    EXPECT_EQ(squareRequests("2").back()["PageIndex"].string(), "2");
    // Page 2 is appended: 10 + 4 = 14.
    EXPECT_EQ(list.data->count(), 14u);
    EXPECT_FALSE(list.isMore);
    EXPECT_EQ(list.zuijiaPages, 2);
}

TEST_F(AnaSquareTest, SearchKeepsItsKeywordOnLaterPagesAndClearingReloadsAll) {
    open();
    auto& list = *page->fenxishiguangchang;
    // The search bar lies two screen widths to the right, so its tab has to be selected before the
    // bar can be tapped.
    ASSERT_TRUE(ui().tap(page->tabs()->buttons()[2]));
    ui().settle();
    // The empty bar says what it searches for.
    EXPECT_TRUE(ui().find(AnaSquareViewController::kSearchPlaceholder));
    ASSERT_TRUE(ui().tap(page->searchBar->textField()));
    ui().settle();
    EXPECT_TRUE(page->searchBar->showsCancelButton());
    ui().type("白银");
    page->searchBarSearchButtonClicked(*page->searchBar);
    settleRequests();
    EXPECT_EQ(squareRequests("1").back()["KeyQuery"].string(), "白银");
    EXPECT_EQ(list.data->count(), 2u);
    // The searched list carries the marks too.
    EXPECT_EQ(cellAt(list, 0)->assetArray[1]->topNum->text(), "2");
    EXPECT_TRUE(cellAt(list, 0)->isTop);
    // The two matches switched isMore off; it is set by hand here so that a second page is
    // requested.
    list.isMore = true;
    list.loadMoreAction();
    settleRequests();
    auto p = squareRequests("1").back();
    EXPECT_EQ(p["PageIndex"].string(), "2");
    EXPECT_EQ(p["KeyQuery"].string(), "白银");

    // Cancel keeps the text and the list; clearing the text reloads every analyst.
    page->searchBarCancelButtonClicked(*page->searchBar);
    EXPECT_FALSE(page->searchBar->showsCancelButton());
    // Still two rows, so the second page of the search added none.
    EXPECT_EQ(list.data->count(), 2u);
    page->searchBar->setText("");
    // The delegate method is called by hand to stand for the user emptying the bar.
    page->searchBarTextDidChange(*page->searchBar, "");
    settleRequests();
    p = squareRequests("1").back();
    EXPECT_EQ(p["KeyQuery"].string(), "");
    EXPECT_EQ(p["PageIndex"].string(), "1");
    EXPECT_EQ(list.data->count(), 8u);
}

TEST_F(AnaSquareTest, SwipingSelectsTheTabAndATileOpensItsAnalyst) {
    open();
    auto tabs = page->tabs().get();
    // Moves the area one page of 320 to the right, then reports the end of the swipe. With three
    // tabs the indicator must land at a third of the width, about 106.67.
    tabs->area()->setContentOffset({320, 0});
    page->scrollViewDidEndDecelerating(*tabs->area());
    ui().settle();
    EXPECT_TRUE(tabs->buttons()[1]->isSelected());
    EXPECT_NEAR(tabs->indicator()->frame().x(), 320.0 / 3, 0.01);
    tabs->area()->setContentOffset({0, 0});
    page->scrollViewDidEndDecelerating(*tabs->area());
    ui().settle();

    auto& list = *page->zuijiarenqi;
    // Position 1 holds Id 2001, so a tile that took its analyst from Id order would open the wrong
    // one.
    ASSERT_EQ(list.data->objectAtIndex(1)["Id"].intValue(), 2001);  // most fans second
    auto cell = cellAt(list, 0);
    list.intoDetil(*cell->assetArray[1]);
    ui().settle();
    auto person = std::dynamic_pointer_cast<PersonDeatilViewController>(nav->topViewController());
    ASSERT_TRUE(person);
    // Compares pointers: the page must get the very dictionary of the list, not an equal one.
    EXPECT_EQ(person->personDict().get(), list.data->objectAtIndex(1).asDict().get());
    EXPECT_EQ(person->intoAnaId(), "2001");
}

}  // namespace
