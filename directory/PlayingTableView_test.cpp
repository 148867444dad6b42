// The analyst and classification room list against the stand-in: its own request table,
// replies used whatever their code, ranking marks only in the ranking list, the empty view,
// and the room password.
#include "directory/PlayingTableView.h"

#include "directory/DirectoryTestSupport_test.h"
#include "directory/PlayNewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Fixture for tests that build a list with makeList, call sentRequest and then settleRequests
// before they look at rows or at the parameters sent.
class PlayingTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> page = std::make_shared<ViewController>();
    std::shared_ptr<PlayingTableView> list;

    void SetUp() override {
        DirectoryTest::SetUp();
        // The page has to be on show before makeList, which puts the list into its view and lays
        // out the window.
        scope.show(page);
    }
    void makeList(int typeList, int flag = 0, const std::string& anaId = "") {
        // A test may build several lists in turn. The old one leaves the page first, so that
        // searches and taps meet only the current list.
        if (list) list->removeFromSuperview();
        list = std::make_shared<PlayingTableView>(Rect{0, 0, 320, 416});
        list->typeList = typeList;
        list->flag = flag;
        list->marketId = 12;
        list->anaId = anaId;
        // The list is given its pull actions from outside: a pull down asks afresh and a pull up
        // asks for more.
        list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
        list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
        page->view()->addSubview(list);
        scope.window().layoutIfNeeded();
    }
    // Builds a reply as JSON text whose ids count up, so rooms(2) holds LiveId 30001 and 30002.
    // The code is inserted without quotes and arrives as a number, and rooms(0) gives an empty
    // Data array.
    static std::string rooms(int n, const char* code = "0") {
        std::string s = std::string("{\"Code\":") + code + ",\"Des\":\"失败\",\"Data\":[";
        for (int i = 0; i < n; ++i) {
            s += (i ? "," : "") + std::string("{\"LiveId\":") + std::to_string(30001 + i) +
                 ",\"LiveSoundRoomId\":\"" + std::to_string(50001 + i) + "\"}";
        }
        return s + "]}";
    }
    // Asks the list for the cell directly, in section 0. The result is null if the cell is of
    // another class, and each cell holds several room tiles in assetArray.
    std::shared_ptr<PlayNewCell> cellAt(int row) {
        return std::dynamic_pointer_cast<PlayNewCell>(
            list->cellForRowAtIndexPath(*list, IndexPath{0, row}));
    }
};

TEST_F(PlayingTest, EachListAsksItsOwnRequestAndOffersMoreAfterThirtyRows) {
    // Stored so that the lists which send an owner have one; the loop checks it for kinds 1 and 5.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
    // Every case gets thirty rows back, whatever page size it asked for. Lists that ask for 30 are
    // expected to offer more, while those that ask for 10 or 2000000 are not.
    struct Case {
        int typeList;
        int flag;
        const char* code;
        const char* pageSize;
        bool more;
    } cases[] = {
        {0, 2, "50523", "30", true},  {1, 1, "50517", "2000000", false},
        {1, 2, "50526", "10", false}, {2, 0, "50521", "30", true},
        {3, 0, "50521", "30", true},  {4, 0, "50515", "30", true},
        {5, 0, "50526", "10", false}, {6, 0, "131190", "30", true},
    };
    for (const auto& c : cases) {
        svc.setCannedReply(c.code, rooms(30));
        makeList(c.typeList, c.flag, "");
        if (c.typeList == 6) list->anaId = "";  // the classification's analyst list pages
        list->sentRequest();
        settleRequests();
        // The last request recorded for the code is the one of this case; 50521 and 50526 are each
        // used by two cases.
        const auto params = sent(c.code).back();
        EXPECT_EQ(params["PageSize"].string(), c.pageSize) << c.typeList;
        EXPECT_EQ(params["PageIndex"].intValue(), 1) << c.typeList;
        EXPECT_EQ(list->isMore, c.more) << c.typeList << "/" << c.flag;
        if (c.typeList == 0) {
            EXPECT_EQ(params["Flag"].intValue(), 2);
        }
        if (c.typeList == 2 || c.typeList == 3) {
            EXPECT_EQ(params["MarketId"].intValue(), 12);
        }
        if (c.typeList == 1 || c.typeList == 5) {
            EXPECT_EQ(params["OwnerId"].string(), "100001");
        }
        // Codes are shared between cases, so each case leaves no canned reply behind for the next.
        svc.clearCannedReply(c.code);
    }
}

TEST_F(PlayingTest, FailingCodeIsUsedAndOnlyTheRankingCarriesMarks) {
    // Four rooms with Code 1 and a failure text in Des: the list must take the rows and show no
    // message.
    svc.setCannedReply("50523", rooms(4, "1"));
    makeList(0);
    EXPECT_EQ(list->flag, 0);
    list->sentRequest();
    settleRequests();
    ASSERT_EQ(list->data->count(), 4u);  // used whatever its code, no toast
    EXPECT_FALSE(ui().find("失败"));
    EXPECT_TRUE(cellAt(0)->isTop);
    // Tile 1 of the first row is the second room, hence rank 2. The second row has no top mark.
    EXPECT_EQ(cellAt(0)->assetArray[1]->topNum->text(), "2");
    EXPECT_FALSE(cellAt(1)->isTop);
    // Without "UserId" and "TempUserId" the ranking has no "OwnerId".
    EXPECT_TRUE(sent("50523").back()["OwnerId"].isNone());
    // An empty ranking never shows the empty view.
    svc.setCannedReply("50523", rooms(0));
    list->sentRequest();
    settleRequests();
    EXPECT_TRUE(list->placeHolderImage()->isHidden());

    // The same four rooms in a list of another kind must come out without marks, which shows that
    // the marks depend on typeList and not on the data.
    svc.setCannedReply("50515", rooms(4));
    makeList(4);
    list->sentRequest();
    settleRequests();
    EXPECT_FALSE(cellAt(0)->isTop);
    EXPECT_FALSE(cellAt(0)->isSort);
    // A reply that is not JSON ends the load and the pull-down; the rows stay.
    svc.setCannedReply("50515", "not json");
    // The four rows come from the request above on this same list, so building a new list in
    // between would defeat the check that they stay.
    list->launchRefreshing();
    settleRequests();
    EXPECT_FALSE(list->isLoading());
    EXPECT_FALSE(list->isReloading());
    EXPECT_EQ(list->data->count(), 4u);
}

TEST_F(PlayingTest, AnalystRoomsComeInOnePageAndAnEmptyOneShowsTheEmptyView) {
    makeList(6, 0, "2001");
    list->sentRequest();
    settleRequests();
    const auto params = sent("131190").back();
    EXPECT_EQ(params["AnalystsId"].string(), "2001");
    EXPECT_EQ(params["Category"].string(), "1,2,3");
    EXPECT_EQ(params["PageSize"].string(), "2000000");
    EXPECT_EQ(list->data->count(), 11u);
    EXPECT_FALSE(list->isMore);
    EXPECT_TRUE(list->placeHolderImage()->isHidden());

    makeList(6, 0, "2999");
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(list->data->count(), 0u);
    EXPECT_FALSE(list->placeHolderImage()->isHidden());
}

TEST_F(PlayingTest, PasswordRoomOpensOnlyWithTheRightPassword) {
    makeList(6, 0, "2003");  // 30003 has the password "8888"
    list->sentRequest();
    settleRequests();
    ASSERT_EQ(list->data->objectAtIndex(0)["LiveId"].intValue(), 30003);
    // Reloads and lays out before the tap, so that the tile belongs to freshly built rows. A
    // failing ASSERT leaves only this lambda and not the test, so the test itself still checks
    // that a text field appeared.
    auto tapFirst = [&] {
        list->reloadData();
        scope.window().layoutIfNeeded();
        ASSERT_TRUE(ui().tap(cellAt(0)->assetArray[0]));
        ui().settle();
    };
    tapFirst();
    auto field = ui().findClass<TextField>();
    ASSERT_TRUE(field);
    ASSERT_TRUE(ui().tap(field));
    ui().type("1234");
    ASSERT_TRUE(ui().tap("确定"));
    settleRequests(0.1);
    EXPECT_TRUE(ui().find("密码错误"));
    // A wrong password must leave the user on the list with no room page presented.
    EXPECT_FALSE(page->presentedViewController());
    ui().advance(2);

    tapFirst();
    // Looked up again, since the second tap need not bring back the text field of the first
    // attempt.
    field = ui().findClass<TextField>();
    ASSERT_TRUE(ui().tap(field));
    ui().type("8888");
    ASSERT_TRUE(ui().tap("确定"));
    settleRequests(0.1);
    auto room = std::dynamic_pointer_cast<TestRoomPage>(page->presentedViewController());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomId(), "50003");
    // Compares pointers and not contents: the room page must receive the very dictionary that the
    // list holds.
    EXPECT_EQ(room->dicts().get(), list->data->objectAtIndex(0).asDict().get());
}

}  // namespace
