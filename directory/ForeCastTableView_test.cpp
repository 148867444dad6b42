// The forecast list against the stand-in: its request, paging, failures, rows and what a
// row and its head picture open.
#include "directory/ForeCastTableView.h"

#include "directory/DirectoryTestSupport_test.h"
#include "directory/ForCastDetailNewViewController.h"
#include "directory/ForecastTableCell.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

class ForecastListTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> page = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ForeCastTableView> list;

    void SetUp() override {
        DirectoryTest::SetUp();
        nav = std::make_shared<NavigationController>(page);
        scope.show(nav);
        list = std::make_shared<ForeCastTableView>(Rect{0, 0, 320, 416});
        list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
        list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
        page->view()->addSubview(list);
        scope.window().layoutIfNeeded();
    }
    static std::string forecasts(int n, int firstId = 1) {
        std::string s = "{\"Code\":0,\"Data\":[";
        for (int i = 0; i < n; ++i) {
            const int id = firstId + i;
            s += (i ? "," : "") + std::string("{\"Id\":") + std::to_string(id) +
                 ",\"OwnerId\":2001,\"HeadImg\":\"h" + std::to_string(id) +
                 "\",\"NickName\":\"老李\",\"Title\":\"标题\",\"Contents\":\"看多<br>看空\","
                 "\"AddTime\":\"1765900000\",\"Praises\":5,\"Shares\":0,\"Comments\":3}";
        }
        return s + "]}";
    }
    std::string lastPage() { return sent("190360").back()["PageIndex"].string(); }
};

TEST_F(ForecastListTest, RequestParametersFollowTheStatus) {
    list->sentRequest();
    settleRequests();
    auto p = sent("190360").back();
    EXPECT_EQ(p["OwnerId"].string(), "0");
    EXPECT_EQ(p["PageIndex"].string(), "1");
    EXPECT_TRUE(p["OrganId"].isNumber());
    EXPECT_EQ(p["OrganId"].intValue(), 0);
    list->status = 1;
    list->anaForecast = "2001";
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(sent("190360").back()["OwnerId"].string(), "2001");
    EXPECT_EQ(list->data->count(), 10u);  // the stand-in's first page of analyst 2001
}

TEST_F(ForecastListTest, PagingStopsOnAShortPageAndAFailedPageIsAskedAgain) {
    svc.setCannedReply("190360", forecasts(9));
    list->sentRequest();
    settleRequests();
    EXPECT_FALSE(list->isMore);
    svc.setCannedReply("190360", forecasts(10));
    list->sentRequest();
    settleRequests();
    EXPECT_TRUE(list->isMore);
    // A failed further page: the same page is asked again by the next pull-up.
    svc.setCannedReply("190360", "not json");
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(lastPage(), "2");
    EXPECT_FALSE(list->isLoadingMore());
    EXPECT_EQ(list->data->count(), 10u);
    svc.setCannedReply("190360", forecasts(3, 11));
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(lastPage(), "2");
    EXPECT_EQ(list->data->count(), 13u);
    EXPECT_FALSE(list->isMore);  // a short page: no further pull-up
    list->loadMoreAction();
    EXPECT_EQ(sent("190360").size(), 4u);
    // A pull-down asks page 1 again and replaces every row.
    svc.setCannedReply("190360", forecasts(2));
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(lastPage(), "1");
    EXPECT_EQ(list->data->count(), 2u);
    // A failed first page ends the pull-down and keeps the rows.
    svc.setCannedReply("190360", "not json");
    list->launchRefreshing();
    settleRequests();
    EXPECT_FALSE(list->isReloading());
    EXPECT_EQ(list->data->count(), 2u);
}

// An analyst without forecasts: once the first page has come back empty the list says so,
// not before it has been asked; rows hide the text again.
TEST_F(ForecastListTest, AnEmptyListSaysSoOnceItsFirstPageCame) {
    list->status = 1;
    list->anaForecast = "2999";  // no analyst of the stand-in
    EXPECT_FALSE(ui().find(ForeCastTableView::kEmptyText));
    list->sentRequest();
    EXPECT_FALSE(ui().find(ForeCastTableView::kEmptyText));
    settleRequests();
    ASSERT_EQ(list->data->count(), 0u);
    EXPECT_TRUE(ui().find(ForeCastTableView::kEmptyText));

    svc.setCannedReply("190360", forecasts(10));
    list->sentRequest();
    settleRequests();
    EXPECT_FALSE(ui().find(ForeCastTableView::kEmptyText));
    // An empty further page leaves the rows and no text.
    svc.setCannedReply("190360", forecasts(0));
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(list->data->count(), 10u);
    EXPECT_FALSE(ui().find(ForeCastTableView::kEmptyText));
    // An empty first page, then a failed one: still nothing to show, and it says so.
    list->sentRequest();
    settleRequests();
    ASSERT_EQ(list->data->count(), 0u);
    EXPECT_TRUE(ui().find(ForeCastTableView::kEmptyText));
    svc.setCannedReply("190360", "not json");
    list->sentRequest();
    settleRequests();
    EXPECT_TRUE(ui().find(ForeCastTableView::kEmptyText));
}

TEST_F(ForecastListTest, OneBreakMakesTwoLinesAndTheCountsShow) {
    svc.setCannedReply("190360", forecasts(1));
    list->sentRequest();
    settleRequests();
    auto cell = std::dynamic_pointer_cast<ForecastTableCell>(
        list->cellForRowAtIndexPath(*list, IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contentLabel->plainText(), "看多\n看空");
    RichTextLabel oneLine(Rect{10, 10, 300, 16});
    oneLine.setMarkup("<font>看多</font>");
    const double h = cell->contentLabel->frame().height();
    EXPECT_NEAR(h, 2 * oneLine.optimumSize().height, oneLine.optimumSize().height * 0.5);
    RichTextLabel measure(Rect{10, 10, 300, 16});
    measure.setMarkup("<font>看多\n看空</font>");
    EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(*list, IndexPath{0, 0}),
                     measure.optimumSize().height + 84);
    EXPECT_EQ(cell->goosImage->titleForState(ControlStateNormal), " 5");
    EXPECT_EQ(cell->shareImage->titleForState(ControlStateNormal), " 0");
    EXPECT_TRUE(cell->commentImage->isHidden());
    EXPECT_EQ(cell->bgView->frame().height(), h + 79);
    EXPECT_EQ(cell->userNameLabel->text(), "老李");
}

TEST_F(ForecastListTest, ARowOpensItsDetailAndItsHeadTheAnalyst) {
    svc.setCannedReply("190360", forecasts(2));
    // The detail page asks for its forecast as it opens; an answer without a row leaves it
    // the list's row, whenever the answer comes.
    svc.setCannedReply("190362", "{\"Code\":0,\"Data\":[]}");
    list->sentRequest();
    settleRequests();
    list->didSelectRowAtIndexPath(*list, IndexPath{0, 1});
    ui().settle();
    auto detail =
        std::dynamic_pointer_cast<ForCastDetailNewViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->foreCastId, "2");
    EXPECT_EQ(detail->userHeadImage, "h2");
    EXPECT_EQ(detail->detailDict.get(), list->data->objectAtIndex(1).asDict().get());
    nav->popViewController(false);
    ui().settle();

    list->intoPersonDetail(0);
    ui().settle();
    auto person = std::dynamic_pointer_cast<PersonDeatilViewController>(nav->topViewController());
    ASSERT_TRUE(person);
    EXPECT_EQ(person->ownerId(), "2001");
    EXPECT_EQ(person->intoAnaId(), "2001");
}

}  // namespace
