// The call robot's popup against the stand-in (90365 over a real socket): the rows, paging
// only after a full page and never twice at once, the reload from the top, the tabs, the
// notices and closing; and the pushed call card for each status.
#include "core/ui/CallRobotPanels.h"
#include "directory/CallPieceHistory.h"
#include "directory/DataCell.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PushCallView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/Window.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

// Keeps each value the popup passes, in order, so a test can check when the popup told its owner
// as well as what: an empty list means nothing has been told yet.
class RecordingOwner : public CallHistoryOwner {
  public:
    std::vector<bool> told;
    void resetIsShowHistory(bool shown) override { told.push_back(shown); }
};

class CallRobotTest : public DirectoryTest {
  protected:
    std::shared_ptr<CallPieceHistory> popup;
    RecordingOwner owner;

    // Opens the popup as a user with access to the calls (55 unless another is stored).
    void open() {
        auto& d = UserDefaults::standardUserDefaults();
        // An id stored before open() is kept, so a test can choose its own user; 55 is only the
        // fallback.
        if (d.stringForKey("UserId").empty()) {
            ASSERT_TRUE(d.setObject(Value("55"), "UserId"));
        }
        {
            std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
            service::entitleToCalls(svc.state(), d.stringForKey("UserId"));
        }
        auto vc = std::make_shared<ViewController>();
        scope.show(vc);
        // The x of 10 and the width of 300 matter to the closing test, which expects the popup to
        // end at x = -300.
        popup = CallPieceHistory::make(Rect(10, 20, 300, 260));
        popup->setRobotId("7");
        popup->setDelegate(&owner);
        popup->setRoomId("1001");
        popup->setWorkingMode(2);
        vc->view()->addSubview(popup);
        popup->selectIndex(1);
        // The ids and the working mode are set before this call because the request carries them;
        // HistoryPagesOnlyAfterAFullPage checks them in the first request sent.
        popup->reloadDataList();
        settleRequests();
    }
    // Scrolls the list to an offset and lets any request through.
    void scrollTo(double y) {
        // The scroll handler is called directly, so the paging decision has been made when this
        // returns. Nothing here waits for a reply, which lets a test scroll twice while one
        // request is still under way.
        popup->tableView->setContentOffset({0, y});
        popup->scrollViewDidScroll(*popup->tableView);
    }
    // The offset at which the last row touches the list's lower edge is content height less frame
    // height; 11 more goes past the end. With 1000 of content in a frame of 200 this gives 811.
    // Lay out the window first, so that the content size includes the rows just loaded.
    double bottomOffset() {
        return popup->tableView->contentSize().height - popup->tableView->frame().height() + 11;
    }
};

TEST_F(CallRobotTest, RowsShowTheCallsAndTheirResults) {
    // The result may come as a number, as a string or not at all; 3 and a missing result both read
    // as still to be verified.
    struct Case {
        Value result;
        const char* text;
        Color color;
    } cases[] = {{Value(1), "成功", Color::rgb(255, 45, 72)},
                 {Value("1"), "成功", Color::rgb(255, 45, 72)},
                 {Value(2), "失败", Color::rgb(28, 155, 76)},
                 {Value(3), "待验证", Color::lightGray()},
                 {Value(), "待验证", Color::lightGray()}};
    // One cell takes all the rows in turn, as a reused cell does, so each call must replace the
    // text and colour left by the one before.
    DataCell cell;
    for (const Case& c : cases) {
        auto row = Dictionary::make({{"name", "黄金"}, {"msg", "A，B，C"}, {"quote_time", 0}});
        // For the last case the key is left out of the row altogether, not stored with an empty
        // value.
        if (!c.result.isNone()) row->setObject(c.result, "result");
        cell.setCall(row);
        EXPECT_EQ(cell.result->text(), c.text) << c.result.description();
        EXPECT_EQ(cell.result->textColor(), c.color) << c.result.description();
    }
    // The name gets two leading spaces, and each full-width comma of the message becomes a line
    // break.
    EXPECT_EQ(cell.kindName->text(), "  黄金");
    EXPECT_EQ(cell.content->text(), "A\nB\nC");
}

// The user's history holds 25 calls: a full page of 20 and a short one of 5. That is enough to see
// a further page requested, appended and then not followed by another.
TEST_F(CallRobotTest, HistoryPagesOnlyAfterAFullPage) {
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("55"), "UserId"));
    open();
    const auto first = sent("90365");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["PageIndex"], Value(1));
    EXPECT_EQ(first[0]["PageSize"], Value(20));
    EXPECT_EQ(first[0]["roomId"], Value("1001"));
    EXPECT_EQ(first[0]["robotId"], Value("7"));
    EXPECT_EQ(first[0]["uId"], Value("55"));
    EXPECT_EQ(first[0]["workingMode"], Value(2));
    EXPECT_EQ(popup->datalist->count(), 20u);
    scope.window().layoutIfNeeded();
    // Past the end: one request for page 2, none more while it is under way.
    scrollTo(bottomOffset());
    // This second scroll comes while page 2 is still awaited. Without the loading guard the count
    // below would be 3.
    scrollTo(bottomOffset());
    EXPECT_TRUE(popup->isLoading());
    settleRequests();
    ASSERT_EQ(countOf("90365"), 2u);
    EXPECT_EQ(sent("90365")[1]["PageIndex"], Value(2));
    // Page 2 is appended: 20 + 5 = 25.
    EXPECT_EQ(popup->datalist->count(), 25u);
    // Page 2 was short: no further page.
    scope.window().layoutIfNeeded();
    scrollTo(bottomOffset());
    settleRequests();
    EXPECT_EQ(countOf("90365"), 2u);
    // Back at the top the first page comes again, alone.
    scrollTo(0);
    settleRequests();
    EXPECT_EQ(countOf("90365"), 3u);
    EXPECT_EQ(sent("90365")[2]["PageIndex"], Value(1));
    // The first page replaces the list. Had it been appended, the count would be 45.
    EXPECT_EQ(popup->datalist->count(), 20u);
}

TEST_F(CallRobotTest, AReplyWithoutDataKeepsTheList) {
    open();
    ASSERT_EQ(popup->datalist->count(), 20u);
    // The canned reply is set after open(), so the list already holds 20 calls when an answer
    // without Data arrives. The loading flag must still drop, or the popup would send no further
    // request.
    svc.setCannedReply("90365", R"({"Code":0})");
    popup->reloadDataList();
    settleRequests();
    EXPECT_EQ(popup->datalist->count(), 20u);
    EXPECT_FALSE(popup->isLoading());
}

TEST_F(CallRobotTest, TabsNoticesAndClosing) {
    open();
    EXPECT_TRUE(popup->callPieceBtn()->isSelected());
    ASSERT_TRUE(ui().tap(popup->descriptionBtn()));
    EXPECT_TRUE(popup->tableView->isHidden());
    EXPECT_FALSE(popup->decriptionView->isHidden());
    EXPECT_TRUE(popup->descriptionBtn()->isSelected());
    EXPECT_FALSE(popup->callPieceBtn()->isSelected());
    ASSERT_TRUE(ui().tap(popup->callPieceBtn()));
    EXPECT_FALSE(popup->tableView->isHidden());
    // States 1 and 7 share one text and 2 has its own; state 0, checked after the loop, takes the
    // notice away.
    const std::pair<int, const char*> states[] = {
        {1, "智能机器人发现机会，您需充能激活智能喊单"},
        {7, "智能机器人发现机会，您需充能激活智能喊单"},
        {2, "智能机器人发现机会，请联系机构客服开通智能喊单"}};
    for (const auto& [state, text] : states) {
        popup->setState(state);
        EXPECT_FALSE(popup->tipLabel()->isHidden()) << state;
        EXPECT_EQ(popup->tipLabel()->text(), text) << state;
    }
    popup->setState(0);
    EXPECT_TRUE(popup->tipLabel()->isHidden());
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    // The owner is told when the slide has ended, not at the tap, so nothing may be recorded yet.
    EXPECT_TRUE(owner.told.empty());
    ui().advance(0.3);
    loop().runUntilIdle();
    // The popup stops one full width left of its parent's edge, with its y and size unchanged.
    EXPECT_EQ(popup->frame(), Rect(-300, 20, 300, 260));
    EXPECT_EQ(owner.told, std::vector<bool>{false});
}

TEST_F(CallRobotTest, PushedCallCard) {
    auto card = std::make_shared<PushCallView>(Rect(0, 0, 250, 120));
    // The badge's size is read from the picture, so the expected frame follows the image: right
    // edge at 240, 10 inside the card's 250, and centred on its height of 120.
    const Size badge = Image::named("bg_fall")->size();
    EXPECT_EQ(card->flvImage->frame(),
              Rect(240 - badge.width, (120 - badge.height) / 2, badge.width, badge.height));
    // Level 1 reads as sell and fall, level 0 as buy and rise. Status 3 hides the entry and stop
    // prices as "--" but still shows the goal; status 1 shrinks the card to 80 and shows only the
    // notice. Prices get two decimals whether they come as numbers or strings: 12.345 gives 12.35
    // and "11" gives 11.00.
    struct Case {
        int status;
        double level;
        double height;
        bool notice;
        const char* direction;
        Color directionColor;
        const char* comein;
        const char* stop;
        const char* flv;
        const char* picture;
    } cases[] = {
        {0, 1, 120, false, "卖出", Color::rgb(28, 155, 76), "12.35", "11.00", "下跌\n1.50",
         "bg_fall"},
        {3, 0, 120, false, "买入", Color::rgb(255, 45, 72), "--", "--", "上涨\n1.50", "bg_rise"},
        {1, 1, 80, true, nullptr, {}, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        card->showPushedCall(Dictionary::make({{"status", c.status},
                                               {"name", "黄金"},
                                               {"level", c.level},
                                               {"average", 13},
                                               {"last", 12.345},
                                               {"fail", "11"},
                                               {"percent", 1.5}}));
        EXPECT_EQ(card->frame().height(), c.height) << c.status;
        EXPECT_EQ(card->tipView->isHidden(), !c.notice) << c.status;
        // The notice case has null pointers for its expected texts, so it must leave the loop
        // before the comparisons below.
        if (c.notice) {
            EXPECT_EQ(card->tipView->text(), "智能机器人发现机会，您需充能激活智能喊单");
            // The notice keeps clear of the card's edges.
            EXPECT_GE(card->tipView->frame().x(), 8);
            EXPECT_LE(card->tipView->frame().maxX(), card->frame().width() - 8);
            continue;
        }
        EXPECT_EQ(card->valueKind->text(), "黄金");
        EXPECT_EQ(card->valueDirection->text(), c.direction) << c.status;
        EXPECT_EQ(card->valueDirection->textColor(), c.directionColor) << c.status;
        EXPECT_EQ(card->valueComein->text(), c.comein) << c.status;
        EXPECT_EQ(card->valueGoal->text(), "13.00");
        EXPECT_EQ(card->valueGoal->textColor(), Color::rgb(233, 175, 17));
        EXPECT_EQ(card->valueStop->text(), c.stop) << c.status;
        EXPECT_EQ(card->valueFlv->text(), c.flv) << c.status;
        EXPECT_EQ(card->flvImage->image(), Image::named(c.picture)) << c.status;
    }
}

// The makers are shared by the whole process, so they are cleared at both ends: at the start to
// see that no card is made without a maker, at the end so that later tests don't inherit these.
TEST_F(CallRobotTest, PanelsAreMadeOnlyWhenRegistered) {
    CallRobotPanels::resetForTesting();
    EXPECT_FALSE(CallRobotPanels::makeCard(Rect(0, 0, 250, 120)));
    CallRobotPanels::registerMakers(
        [](const Rect& f) { return CallPieceHistory::make(f); },
        [](const Rect& f) { return std::make_shared<PushCallView>(f); });
    EXPECT_TRUE(std::dynamic_pointer_cast<PushCallView>(CallRobotPanels::makeCard(Rect())));
    EXPECT_TRUE(std::dynamic_pointer_cast<CallPieceHistory>(
        CallRobotPanels::makeHistory(Rect(0, 0, 400, 200))));
    CallRobotPanels::resetForTesting();
}

}  // namespace
