// Room lists against the stand-in over real sockets: requests per list kind, rows of three
// tiles, paging, failures, and entering a room with and without the room password.
#include "directory/RoomListTableView.h"

#include "directory/DirectoryTestSupport_test.h"
#include "directory/ModalCover.h"
#include "directory/PlayNewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Each list sits in the view of a page on screen, because RoomEntry presents the room from the
// view controller that owns the list.
class RoomListTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> page = std::make_shared<ViewController>();
    std::shared_ptr<RoomListTableView> list;

    void SetUp() override {
        DirectoryTest::SetUp();
        scope.show(page);
    }
    // The fields are set before the list is laid out, and firstLoad is off by default so that a
    // test decides itself when the first request goes out. The two blocks connect pull-down and
    // pull-up to the list's own requests.
    std::shared_ptr<RoomListTableView> makeList(int typeList, int marketId = 999999, int flag = 1,
                                                bool firstLoad = false) {
        list = std::make_shared<RoomListTableView>(Rect{0, 0, 320, 416});
        list->typeList = typeList;
        list->marketId = marketId;
        list->flag = flag;
        list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
        list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
        list->setFirstLoad(firstLoad);
        page->view()->addSubview(list);
        scope.window().layoutIfNeeded();
        ui().settle();
        return list;
    }
    // Builds a reply with n rooms: room i has LiveId 30001 + i, room id 50001 + i and the title
    // 房间i. Only the room at passwordAt asks for a password; -1 means none does.
    static std::string roomsJson(int n, int passwordAt = -1) {
        std::string s = "{\"Code\":0,\"Data\":[";
        for (int i = 0; i < n; ++i) {
            if (i) s += ",";
            s += "{\"LiveId\":" + std::to_string(30001 + i) + ",\"LiveSoundRoomId\":\"" +
                 std::to_string(50001 + i) + "\",\"Title\":\"房间" + std::to_string(i) +
                 "\",\"isOpenPassword\":" + (i == passwordAt ? "1" : "0") + "}";
        }
        return s + "]}";
    }
    // Calls the list's own cell method, so the cell is filled from the current data whether or not
    // that row is on screen.
    std::shared_ptr<PlayNewCell> cellAt(int row) {
        return std::dynamic_pointer_cast<PlayNewCell>(
            list->cellForRowAtIndexPath(*list, IndexPath{0, row}));
    }
    // Null while nothing is presented, and also when the presented page is no room.
    std::shared_ptr<TestRoomPage> presentedRoom() {
        return std::dynamic_pointer_cast<TestRoomPage>(page->presentedViewController());
    }
};

TEST_F(RoomListTest, EightRoomsMakeThreeRowsTheLastWithTwoTiles) {
    svc.setCannedReply("51521", roomsJson(8));
    makeList(2);
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(list->numberOfRowsInSection(*list, 0), 3);
    auto last = cellAt(2);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->assetArray[0]->isHidden());
    EXPECT_FALSE(last->assetArray[1]->isHidden());
    EXPECT_TRUE(last->assetArray[2]->isHidden());
    // Positions 6 and 7 are the last two of 8 rooms, so the row's third tile has nothing to show.
    EXPECT_EQ(last->dictArray->count(), 2u);
    // Only row 0 carries the ranking marks 1, 2, 3.
    EXPECT_TRUE(cellAt(0)->isTop);
    EXPECT_EQ(cellAt(0)->assetArray[2]->topNum->text(), "3");
    EXPECT_FALSE(cellAt(1)->isTop);

    svc.setCannedReply("51521", roomsJson(3));
    // The second load asks for page 1 again and replaces the 8 rooms: three rooms fill exactly one
    // row, with no empty second one.
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(list->numberOfRowsInSection(*list, 0), 1);
    EXPECT_FALSE(cellAt(0)->assetArray[2]->isHidden());
}

TEST_F(RoomListTest, RequestParametersPerListKind) {
    auto& d = UserDefaults::standardUserDefaults();
    // Stored up front although the search must not send it: the identity belongs only to the lists
    // of the user's own rooms, checked further down.
    ASSERT_TRUE(d.setObject(Value("900123"), "TempUserId"));
    // Search for "abc".
    makeList(7, 0, 0)->searchKey = "abc";
    list->sentRequest();
    settleRequests();
    auto search = sent("51521").back();
    EXPECT_EQ(search["KeyQuery"], Value("abc"));
    // The type matters as well as the value: the search sends the number 30, the category list
    // below the text "30".
    EXPECT_TRUE(search["PageSize"].isInteger());
    EXPECT_EQ(search["PageSize"].intValue(), 30);
    EXPECT_EQ(search["CategoryId"], Value(0));
    EXPECT_EQ(search["flag"], Value(1));
    EXPECT_EQ(search["status"], Value(1));
    EXPECT_EQ(search["PageIndex"], Value(1));
    EXPECT_FALSE(search.asDict()->hasKey("OwnerId"));  // only where the request lists it

    // A category list, box ticked, sort order 4.
    list->typeList = 2;
    list->marketId = 12;
    list->flag = 4;
    list->isPlaying = 0;
    list->searchKey = "";
    list->sentRequest();
    settleRequests();
    auto cat = sent("51521").back();
    EXPECT_EQ(cat["CategoryId"], Value(12));
    EXPECT_EQ(cat["flag"], Value(4));
    EXPECT_EQ(cat["status"], Value(0));
    EXPECT_EQ(cat["PageSize"], Value("30"));
    EXPECT_EQ(cat["KeyQuery"], Value(""));

    // "推荐": only flag besides the paging keys and the key.
    list->marketId = RoomListTableView::kRecommended;
    list->sentRequest();
    settleRequests();
    auto rec = sent("51521").back().asDict();
    std::vector<std::string> keys = rec->allKeys();
    // Sorted so that the order of the keys in the dictionary does not matter. Capitals sort before
    // small letters, which puts "flag" last.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"KeyQuery", "PageIndex", "PageSize", "flag"}));

    // Collected and recently heard rooms carry the identity.
    list->typeList = 1;
    list->flag = 2;
    list->sentRequest();
    settleRequests();
    auto mine = sent("50517").back();
    EXPECT_EQ(mine["OwnerId"], Value("900123"));
    EXPECT_EQ(mine["PageSize"], Value("2000000"));
    // Same typeList, other code: flag 2 asks 50517 and flag 3 asks 50526.
    list->flag = 3;
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(sent("50526").back()["OwnerId"], Value("900123"));

    // Without "UserId" and "TempUserId" the collected-rooms request has no "OwnerId".
    ASSERT_TRUE(d.removeObjectForKey("TempUserId"));
    // Back to flag 2, whose request now has no stored identity to send. The key must be absent,
    // not present with an empty text.
    list->flag = 2;
    list->sentRequest();
    settleRequests();
    EXPECT_FALSE(sent("50517").back().asDict()->hasKey("OwnerId"));
}

TEST_F(RoomListTest, FullFirstPageOffersMoreAndTheNextPageAppends) {
    // 80 rooms in the stand-in: pages of 30, 30, 20. The list loads its first page by
    // itself after its first layout, which also counts as its first reload.
    makeList(2, RoomListTableView::kRecommended, 1, true);
    ui().advance(1);
    settleRequests();
    // Exactly one request: the load after the first layout must not be doubled by the layouts that
    // follow.
    EXPECT_EQ(countOf("51521"), 1u);
    ASSERT_EQ(list->data->count(), 30u);
    EXPECT_TRUE(list->isMore);
    ASSERT_TRUE(list->moreButton());
    EXPECT_FALSE(list->moreButton()->isHidden());
    EXPECT_EQ(list->moreButton()->currentTitle(), "上拉加载更多...");
    // The full page of 30 leaves isMore set, so this asks for page 2 and appends. The next call
    // brings the last 20 rooms, fewer than a page, and isMore goes off.
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(list->data->count(), 60u);
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(list->data->count(), 80u);
    EXPECT_FALSE(list->isMore);
    EXPECT_TRUE(list->moreButton()->isHidden());
    EXPECT_EQ(sent("51521").back()["PageIndex"], Value(3));
}

TEST_F(RoomListTest, CollectedRoomsNeverOfferMore) {
    // 30 rooms are exactly kPageSize, the count that would offer another page in a category list.
    // Type 1 has already asked for everything at once.
    svc.setCannedReply("50517", roomsJson(30));
    makeList(1, 0, 2);
    list->sentRequest();
    settleRequests();
    EXPECT_EQ(list->data->count(), 30u);
    EXPECT_FALSE(list->isMore);
}

TEST_F(RoomListTest, FailureCodeShowsDesForTwoSecondsAndKeepsRows) {
    makeList(2);
    list->sentRequest();
    settleRequests();
    ASSERT_EQ(list->data->count(), 30u);
    svc.setCannedReply("51521", R"({"Code":1,"Des":"服务繁忙"})");
    list->sentRequest();
    // Waits only for the request to end, without moving the clock, so that the two seconds of the
    // message are still ahead.
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().find("服务繁忙"));
    // Just past the half second after which the list finishes its refresh. Together with the 1.6 s
    // below this makes 2.2 s, by which time the message must be gone.
    ui().advance(0.6);
    EXPECT_EQ(list->data->count(), 30u);
    EXPECT_FALSE(list->isReloading());
    ui().advance(1.6);
    EXPECT_FALSE(ui().find("服务繁忙"));
}

TEST_F(RoomListTest, FailedNextPageIsAskedForAgain) {
    makeList(2);
    list->sentRequest();
    settleRequests();
    svc.setCannedReply("51521", R"({"Code":1,"Des":"稍后再试"})");
    // pages goes to 2 for this request and back to 1 when the reply is refused.
    list->loadMoreAction();
    settleRequests();
    ui().advance(2);
    EXPECT_EQ(list->pages, 1);
    svc.clearCannedReply("51521");
    list->loadMoreAction();
    settleRequests();
    EXPECT_EQ(sent("51521").back()["PageIndex"], Value(2));
    EXPECT_EQ(list->data->count(), 60u);

    // A transport failure: the refresh ends, the page is asked for again.
    svc.stop();
    // Pulled through the header, so that the list really is in its refreshing state when the
    // request fails.
    list->pullHeaderDidTrigger(*list->refreshHeaderView());
    EXPECT_TRUE(list->isReloading());
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    // The clock is not advanced: a transport failure has to end the refresh at once, without the
    // half second a reply takes.
    loop().runUntilIdle();
    EXPECT_FALSE(list->isReloading());
    EXPECT_FALSE(list->isLoading());
}

TEST_F(RoomListTest, EmptyViewOnlyAfterTheFirstRequest) {
    svc.setCannedReply("51521", R"({"Code":0,"Data":[]})");
    makeList(7, 0, 0);
    // The list is already empty here, but no load has been counted yet, so it must not claim that
    // the search found nothing.
    EXPECT_TRUE(list->placeHolderImage()->isHidden());
    list->sentRequest();
    settleRequests();
    EXPECT_FALSE(list->placeHolderImage()->isHidden());
    EXPECT_TRUE(ui().find("没有搜索到结果喔~"));
}

TEST_F(RoomListTest, TapOpensTheRoomWithTheRowItself) {
    makeList(2);
    list->sentRequest();
    settleRequests();
    // The cell on screen, as the table shows it.
    auto cell = std::dynamic_pointer_cast<PlayNewCell>(
        list->TableView::cellForRowAtIndexPath(IndexPath{0, 1}));
    ASSERT_TRUE(cell);
    // Row 1 starts at position 3, so its first tile carries 1349 + 3.
    EXPECT_EQ(cell->assetArray[0]->tag(), RoomListTableView::kTileTagBase + 3);
    ASSERT_TRUE(ui().tap(cell->assetArray[0]));
    ui().settle();
    auto room = presentedRoom();
    ASSERT_TRUE(room);
    Dict row = list->data->objectAtIndex(3).asDict();
    // Compares the pointers, since two equal dictionaries would not show that the row is shared.
    // The write below depends on this sharing.
    EXPECT_EQ(room->dicts().get(), row.get());  // the same dictionary, not a copy
    EXPECT_EQ(room->roomId(), row->stringForKey("LiveSoundRoomId"));
    EXPECT_TRUE(room->hidesBottomBarWhenPushed());
    // The room writes into the row; the list sees it.
    room->dicts()->setObject(1, "mode");
    EXPECT_EQ(list->data->objectAtIndex(3)["mode"].intValue(), 1);
    ASSERT_TRUE(ui().tap("关闭"));
    ui().settle();
    EXPECT_FALSE(page->presentedViewController());
}

TEST_F(RoomListTest, TilesShowTheRoomCoversOnceLoaded) {
    makeList(2);
    list->sentRequest();
    settleRequests();
    auto cell = std::dynamic_pointer_cast<PlayNewCell>(
        list->TableView::cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    Dict row = list->data->objectAtIndex(0).asDict();
    EXPECT_EQ(row->stringForKey("RoomIco"),
              svc.pictureURL("cover", std::to_string(row->integerForKey("LiveId"))));
    // Reads the image anew on each call, because the tile gets its cover some time after the cell
    // was built.
    auto cover = [&] {
        return cell->assetArray[0]->userHeadButton->ownBackgroundImage(ControlStateNormal);
    };
    // The cover arrives by a load of its own after the list reply, so the loop runs until an image
    // 240 pixels wide is in place.
    ASSERT_TRUE(loop().runUntil([&] { return cover() && cover()->pixelWidth() == 240; }));
    // Laid out again (a reused cell given the same row): the picture at once.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The loop has not run since the layout, so the picture must have been set during the layout
    // itself.
    EXPECT_EQ(cover()->pixelWidth(), 240);
}

TEST_F(RoomListTest, PasswordPanelOpensTheTappedRoomOnlyWhenAccepted) {
    // The stand-in's room 30003 asks for the password "8888".
    svc.setCannedReply("51521", "");
    svc.clearCannedReply("51521");
    makeList(2, 5, 1);  // category 5 holds room 30003 with a password
    list->sentRequest();
    settleRequests();
    // The room is looked up by its LiveId, so the test does not depend on the order in which the
    // service lists the category.
    int at = -1;
    for (size_t i = 0; i < list->data->count(); ++i) {
        if (list->data->objectAtIndex(i)["LiveId"].intValue() == 30003) at = int(i);
    }
    ASSERT_GE(at, 0);
    // Kept by the test, so that the pointer can still be compared after the list has thrown its
    // rows away.
    Dict row = list->data->objectAtIndex(size_t(at)).asDict();
    // TapIntoRoom takes nothing but the tag from the tile, so a loose one with the right tag
    // stands for the tapped one.
    auto tile = std::make_shared<AssetCell>(Rect{0, 0, 10, 10});
    tile->setTag(RoomListTableView::kTileTagBase + at);

    // A refused password: the server's text, no room.
    list->TapIntoRoom(*tile);
    ASSERT_TRUE(ui().find("进入密码"));
    EXPECT_FALSE(presentedRoom());
    auto field = ui().findClass<TextField>();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->secureTextEntry);
    ASSERT_TRUE(ui().tap(field));
    ASSERT_TRUE(ui().type("1234"));
    ASSERT_TRUE(ui().tap("确定"));
    EXPECT_FALSE(ui().find("进入密码"));
    // A short wait, since the refusal text stays up for only two seconds.
    settleRequests(0.1);
    EXPECT_TRUE(ui().find("密码错误"));
    EXPECT_FALSE(presentedRoom());
    EXPECT_EQ(sent("111002").back()["LiveId"], Value(30003));
    EXPECT_EQ(sent("111002").back()["OrganId"], Value(0));
    // Lets the refusal text run out before the next attempt.
    ui().advance(2.5);

    // An empty password sends nothing.
    list->TapIntoRoom(*tile);
    ASSERT_TRUE(ui().tap("确定"));
    settleRequests(0.1);
    // Still the one request of the refused attempt.
    EXPECT_EQ(countOf("111002"), 1u);

    // Accepted: the tapped row opens, even when the list reloaded meanwhile.
    list->TapIntoRoom(*tile);
    ASSERT_TRUE(ui().tap(ui().findClass<TextField>()));
    ASSERT_TRUE(ui().type("8888"));
    ASSERT_TRUE(ui().tap("确定"));
    // The list is replaced while the password is being checked. Its new rows are other
    // dictionaries, so a lookup by position afterwards could not give the tapped row.
    svc.setCannedReply("51521", roomsJson(2));
    list->sentRequest();
    settleRequests();
    ui().settle();
    auto room = presentedRoom();
    ASSERT_TRUE(room);
    // The room must hold the dictionary from before the reload, which shows that the row travelled
    // with the password request.
    EXPECT_EQ(room->dicts().get(), row.get());
    EXPECT_EQ(room->roomId(), row->stringForKey("LiveSoundRoomId"));
}

// The password panel is modal: while it is up a tap on another room's tile opens nothing and
// the panel stays; once it is cancelled the same tap opens that room.
TEST_F(RoomListTest, PasswordPanelKeepsTapsFromThePageUnderIt) {
    // Twelve rooms of which only the first has a password, so room 7 would open at once if a tap
    // reached its tile.
    svc.setCannedReply("51521", roomsJson(12, 0));
    makeList(2);
    list->sentRequest();
    settleRequests();
    scope.window().layoutIfNeeded();
    ASSERT_TRUE(ui().tap("房间0"));
    ASSERT_TRUE(ui().find("进入密码"));
    // The cover dims the whole window, navigation and tab bars included.
    auto cover = ui().findClass<ModalCover>();
    ASSERT_TRUE(cover);
    // Compared in window coordinates, since covering only the page's own view would leave the bars
    // open to touches.
    EXPECT_EQ(cover->frameInWindow(), scope.window().bounds());
    EXPECT_GT(cover->backgroundColor().a, 0.2);

    // A tile below the panel.
    ASSERT_TRUE(ui().tap("房间7"));
    ui().settle();
    EXPECT_FALSE(presentedRoom());
    EXPECT_TRUE(ui().find("进入密码"));
    // Nor does a drag scroll the list under it.
    ui().drag({160, 400}, {160, 300});
    EXPECT_EQ(list->contentOffset().y, 0);

    ASSERT_TRUE(ui().tap("取消"));
    EXPECT_FALSE(ui().find("进入密码"));
    EXPECT_FALSE(ui().findClass<ModalCover>());
    // The same tap as before, now without the cover. That it opens the room shows that the cover
    // had stopped it, not the tile.
    ASSERT_TRUE(ui().tap("房间7"));
    ui().settle();
    auto room = presentedRoom();
    ASSERT_TRUE(room);
    // Room 7 has the id 50001 + 7.
    EXPECT_EQ(room->roomId(), "50008");
}

TEST_F(RoomListTest, RowWithoutPasswordFlagOpensAtOnce) {
    svc.setCannedReply(
        "51521",
        R"({"Code":0,"Data":[{"LiveSoundRoomId":"7","isOpenPassword":0},{"LiveSoundRoomId":"8"}]})");
    makeList(2);
    list->sentRequest();
    settleRequests();
    for (int i = 0; i < 2; ++i) {
        // The second row has no "isOpenPassword" at all; a missing flag reads as 0 and counts as
        // no password.
        auto tile = std::make_shared<AssetCell>(Rect{0, 0, 10, 10});
        tile->setTag(RoomListTableView::kTileTagBase + i);
        list->TapIntoRoom(*tile);
        ASSERT_TRUE(presentedRoom()) << i;
        EXPECT_FALSE(ui().find("进入密码"));
        // Dismissed before the next round, so that the room found there is the one opened by its
        // own tap.
        page->dismissViewController(false);
        ui().settle();
    }
}

}  // namespace
