// The collected and recent rooms list against the stand-in: the two sections and their
// requests, the empty sections, one unfolded notice at a time, the row's state, entering a
// room and opening the analyst page, and the recent rooms' single section.
#include "directory/CareofTableView.h"

#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PersonDeatilViewController.h"
#include "directory/PlayTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Fixture that puts the list inside a real page and navigation controller, because rows present a
// room and pictures push a person page through the host's navigation controller.
class CareofTest : public DirectoryTest {
  protected:
    std::shared_ptr<CareofTableView> list;
    std::shared_ptr<ViewController> host;

    // The user id is stored first because it goes out as OwnerId, and the two list settings must
    // be in place before sentRequest reads them. settleRequests then turns the virtual clock 0.6
    // s, past the 0.5 s the lists wait before reloading, so cells may be asked for as soon as this
    // returns.
    void open(bool recently = false, const std::string& key = "") {
        ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
        host = std::make_shared<ViewController>();
        scope.show(std::make_shared<XXNavigationController>(host));
        list = std::make_shared<CareofTableView>(Rect(0, 0, 320, 400));
        list->isRecently = recently;
        list->searchKey = key;
        host->view()->addSubview(list);
        list->sentRequest();
        settleRequests();
        scope.window().layoutIfNeeded();
    }
    // Asks the data source directly, so a row can be checked wherever the table is scrolled to;
    // the result is null if the cell is of another class.
    std::shared_ptr<PlayTableViewCell> cellAt(int section, int row) {
        return std::dynamic_pointer_cast<PlayTableViewCell>(
            list->cellForRowAtIndexPath(*list, IndexPath{section, row}));
    }
    // Six rows with LiveId 40 to 45 and room ids 500 to 505. Row 5 alone has a 200-character
    // notice, long enough to make its unfolded row higher than the folded 90; the others say
    // "short".
    static std::string sixRooms() {
        std::string rows;
        for (int i = 0; i < 6; ++i) {
            rows += (i ? "," : "") + std::string(R"({"LiveId":)") + std::to_string(40 + i) +
                    R"(,"LiveSoundRoomId":")" + std::to_string(500 + i) +
                    R"(","Title":"T","Status":104,"noticeCon":")" +
                    std::string(i == 5 ? std::string(200, 'x') : "short") + R"("})";
        }
        return R"({"Code":0,"Data":[)" + rows + "]}";
    }
};

TEST_F(CareofTest, CollectedAndFollowedSections) {
    open();
    ASSERT_EQ(countOf("50517"), 1u);
    ASSERT_EQ(countOf("50519"), 1u);
    // The values are compared as sent: page size and index are numbers, while OwnerId is a string.
    const Value first = sent("50517")[0];
    EXPECT_EQ(first["PageSize"], Value(999999));
    EXPECT_EQ(first["PageIndex"], Value(1));
    EXPECT_EQ(first["OwnerId"], Value("100001"));
    EXPECT_EQ(first["KeyQuery"], Value(""));
    EXPECT_EQ(sent("50519")[0]["PageSize"], Value(999999));
    EXPECT_EQ(list->numberOfSectionsInTableView(*list), 2);
    EXPECT_EQ(list->data->count(), 2u);
    EXPECT_GE(list->careAnaList->count(), 1u);
    EXPECT_EQ(list->heightForHeaderInSection(*list, 0), 30);
    EXPECT_FALSE(list->isLoading());
    auto cell = cellAt(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->palyLabel->text(), "黄金早盘直播");
    EXPECT_EQ(cell->roomIdLabel->text(), "ID:30001");
    EXPECT_EQ(cell->intoNum->text(), "356");
    EXPECT_EQ(cell->stateLabel->text(), "直播中");
    EXPECT_EQ(cell->noticeLabel->text(), "公告：今日关注美联储议息会议，控制仓位。");
}

TEST_F(CareofTest, EmptySectionsShowTheirTexts) {
    svc.setCannedReply("50517", R"({"Code":0,"Data":[]})");
    // This reply has no Data at all while the other has an empty array, so both shapes of an empty
    // section are covered.
    svc.setCannedReply("50519", R"({"Code":0})");
    // The two passes differ in the search key, which decides which of the two texts the empty
    // section shows. The canned replies stay the same for both.
    for (const auto& [key, text] : {std::pair<std::string, std::string>{"", "您还没有收藏房间喔~"},
                                    {"金", "没有搜索到符合条件的房间"}}) {
        open(false, key);
        // An empty section has no rows to carry its text, so its header is 300 high instead of the
        // 30 seen with rows, and the empty view has that height too.
        EXPECT_EQ(list->heightForHeaderInSection(*list, 0), 300);
        auto header = list->viewForHeaderInSection(*list, 0);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->subviews().front()->displayText(), "我收藏的直播间");
        EXPECT_FALSE(list->emptyView(0)->isHidden());
        EXPECT_EQ(list->emptyView(0)->label().text(), text);
        EXPECT_EQ(list->emptyView(0)->frame().height(), 300);
        auto second = list->viewForHeaderInSection(*list, 1);
        EXPECT_EQ(second->subviews().front()->displayText(), "我关注分析师的直播间");
        // Takes the first pass's page view out before open builds a new host and list for the next
        // key.
        host->view()->removeFromSuperview();
    }
}

TEST_F(CareofTest, OneNoticeUnfoldsAtATime) {
    svc.setCannedReply("50517", sixRooms());
    open();
    ASSERT_EQ(list->data->count(), 6u);
    // Fetches the cell anew for each tap, since openNotic finds the row through the arrow button's
    // title and that title must belong to the row meant.
    auto fold = [&](int row) {
        auto cell = cellAt(0, row);
        list->openNotic(cell->downArrow.get());
    };
    fold(2);
    EXPECT_EQ(list->indexpath.row, 2);
    fold(5);
    EXPECT_EQ(list->indexpath.section, 0);
    EXPECT_EQ(list->indexpath.row, 5);
    // Unfolding row 5 has folded row 2 again: the list remembers a single index path, so the
    // earlier row falls back to 90.
    EXPECT_EQ(list->heightForRowAtIndexPath(*list, IndexPath{0, 2}), 90);
    EXPECT_GT(list->heightForRowAtIndexPath(*list, IndexPath{0, 5}), 90);
    auto unfolded = cellAt(0, 5);
    EXPECT_TRUE(unfolded->downArrow->isSelected());
    EXPECT_GT(unfolded->noticeLabel->frame().height(), 20);
    // A second tap on the arrow of the unfolded row folds it, and -1 in both parts of the index
    // path means that no row is unfolded.
    list->openNotic(unfolded->downArrow.get());
    EXPECT_EQ(list->indexpath.row, -1);
    EXPECT_EQ(list->indexpath.section, -1);
    // A title that is not "section,row" changes nothing.
    Button odd;
    odd.setTitle("1,2,3");
    list->openNotic(&odd);
    EXPECT_EQ(list->indexpath.row, -1);
}

TEST_F(CareofTest, RowStates) {
    PlayTableViewCell cell;
    // 0 stands here for a status other than 103 and 104, and expects the grey "not started" text.
    const std::tuple<int, const char*, Color> cases[] = {{103, "直播中", Color::red()},
                                                         {104, "暂停", Color::red()},
                                                         {0, "未开始", Color::lightGray()}};
    for (const auto& [status, text, color] : cases) {
        // One cell takes the three states in turn, as a reused row would. The last case fails if
        // setModel leaves the red of the case before.
        cell.setModel(Dictionary::make({{"Status", status}}));
        EXPECT_EQ(cell.stateLabel->text(), text);
        EXPECT_EQ(cell.stateLabel->textColor(), color);
    }
}

TEST_F(CareofTest, RowEntersTheRoomAndThePictureOpensTheAnalyst) {
    open();
    list->didSelectRowAtIndexPath(*list, IndexPath{0, 0});
    ui().runUntilIdle();
    auto room = std::dynamic_pointer_cast<TestRoomPage>(
        host->navigationController()->presentedViewController());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomId(), "50001");
    // Compares addresses, not contents: the room must receive the very dictionary the list holds,
    // not a copy of it.
    EXPECT_EQ(room->dicts().get(), list->data->objectAtIndex(0).asDict().get());
    // The room is dismissed without animation and the loop run out before the next tap, so the
    // person page is pushed with no room still presented over the host.
    room->dismissViewController(false);
    ui().runUntilIdle();
    // Section 1 holds the followed analysts' rooms, so the dictionary expected below comes from
    // careAnaList and not from data.
    auto cell = cellAt(1, 0);
    list->intoPersonDetail(cell->userHeadButton.get());
    ui().runUntilIdle();
    auto person = std::dynamic_pointer_cast<PersonDeatilViewController>(
        host->navigationController()->topViewController());
    ASSERT_TRUE(person);
    EXPECT_EQ(person->personDict().get(), list->careAnaList->objectAtIndex(0).asDict().get());
}

TEST_F(CareofTest, RecentRoomsHaveOneSection) {
    open(true);
    // The recent list must not ask for the followed analysts at all, which is why it has one
    // section and no header to tell two apart.
    EXPECT_EQ(countOf("50519"), 0u);
    ASSERT_EQ(countOf("50526"), 1u);
    EXPECT_EQ(sent("50526")[0]["PageSize"], Value(10));
    EXPECT_EQ(list->numberOfSectionsInTableView(*list), 1);
    EXPECT_EQ(list->heightForHeaderInSection(*list, 0), 0);
    EXPECT_FALSE(list->viewForHeaderInSection(*list, 0));
    // The first load asked for page 1, so the next request must carry PageIndex 2. It is read by
    // position, as sent keeps the requests in order.
    list->sentMoreRequest();
    settleRequests();
    EXPECT_EQ(sent("50526")[1]["PageIndex"], Value(2));
}

}  // namespace
