// The room's gifts to its analysts against the stand-in: the red-packet form opened from the
// wallet panel and the page that gives an owned prop.
#include "core/net/RequestManage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "room/AnalystCell.h"
#include "room/FindAnlystViewController.h"
#include "room/GroupTalkView.h"
#include "room/RoomAnalystList.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

// The wallet panel as the room sees it: it counts the reloads asked of it.
class CountingWalletPanel : public View, public RoomWalletPanel {
  public:
    using View::View;
    void requestAccountInfo() override { ++balanceReloads; }
    void requestMyProp() override { ++propReloads; }
    int balanceReloads = 0;
    int propReloads = 0;
};

// Each test starts in an open room with a user signed in and the wallet panel already shown, since
// both the red-packet form and the gift page report back to that panel.
class RoomGiftsTest : public RoomRequestsTest {
  protected:
    std::shared_ptr<CountingWalletPanel> panel;

    void SetUp() override {
        RoomRequestsTest::SetUp();
        // The maker has to be in place before the wallet button is pressed below, so that the room
        // gets this counting panel and the test keeps a pointer to it.
        RoomMoneyPacketMaker::setMaker([this](const Rect& frame, auto) {
            panel = std::make_shared<CountingWalletPanel>(frame);
            panel->setTag(LookLineNewViewController::kWalletPanelTag);
            return panel;
        });
        // These two ids come back in the requests: UserId as userId or InvestorId, and OrganId,
        // set on the row before the room opens, as orgId.
        defaults().setObject(Value("100001"), "UserId");
        defaults().setObject(Value("小明"), "NickName");
        auto dicts = row(0);
        dicts->setObject(Value(11), "OrganId");
        open(dicts);
        settleRequests();
        room->actionLeftBar(*room->leftBarButton(LookLineNewViewController::kWalletButtonTag));
        ui().settle();
        ASSERT_TRUE(panel);
    }
    void TearDown() override {
        // The maker's lambda captures this fixture, so it is cleared before the fixture goes away.
        RoomMoneyPacketMaker::setMaker(nullptr);
        RoomRequestsTest::TearDown();
    }
    void settleRequests() {
        // Waits for replies first and lets the interface settle afterwards, so checks see the
        // views as the replies left them. A failed ASSERT here leaves just this helper, not the
        // calling test.
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        ui().settle();
    }
    std::shared_ptr<RoomAnalystList> openForm() {
        room->showPushPacket();
        settleRequests();
        // Of several forms in the view tree the last one found is returned, and null when there is
        // none.
        auto forms = ui().findAll([](View& v) { return dynamic_cast<RoomAnalystList*>(&v); });
        return forms.empty() ? nullptr : std::dynamic_pointer_cast<RoomAnalystList>(forms.back());
    }
    std::string lastChat() {
        auto& rows = room->chat().table()->groupTalkArray;
        return rows.empty() ? std::string() : rows.back()->chatMsg;
    }
    std::vector<std::shared_ptr<AnalystAssetCell>> shownTiles(RoomAnalystList& form) {
        std::vector<std::shared_ptr<AnalystAssetCell>> out;
        // Laying out first makes sure the table has its cells. Each row cell has three tiles, and
        // the unused ones of a part-filled row are hidden, so they are skipped and the index in
        // the result equals the analyst's index.
        form.tableview->layoutIfNeeded();
        for (const auto& cell : form.tableview->visibleCells())
            if (auto row = std::dynamic_pointer_cast<AnalystCell>(cell))
                for (auto tile : {row->asset1, row->asset2, row->asset3})
                    if (!tile->isHidden()) out.push_back(tile);
        return out;
    }
    // Seven analysts, the sixth one 张三.
    void sevenAnalysts() {
        std::string rows;
        // The ids run from 3000 to 3006, so the analyst at index 5 has id 3005, which the request
        // check relies on.
        for (int i = 0; i < 7; ++i)
            rows += std::string(i ? "," : "") + R"({"invitedid":)" + std::to_string(3000 + i) +
                    R"(,"nickname":")" + (i == 5 ? "张三" : "分析师" + std::to_string(i)) +
                    R"(","headimg":""})";
        svc.setCannedReply("32218", R"({"Code":0,"Data":[)" + rows + "]}");
    }
};

// Seven analysts at three a row need three rows, filled 3, 3 and 1. The test then follows one
// choice from the tap to the id in the request.
TEST_F(RoomGiftsTest, FormListsTheRoomsAnalystsThreeARow) {
    sevenAnalysts();
    auto form = openForm();
    ASSERT_TRUE(form);
    // The form starts beside the left bar, 45 wide, and fills the rest of the 568 by 320 screen
    // below the top 20: 568 - 45 = 523 and 320 - 20 = 300.
    EXPECT_EQ(form->frame(), Rect(45, 20, 523, 300));
    EXPECT_EQ(form->orgid, "11");
    EXPECT_EQ(form->roomID, "50001");
    auto params = paramsOf("32218");
    EXPECT_EQ(params->intForKey("OwnerId"), 2001);
    EXPECT_EQ(params->objectForKey("PageIndex"), Value(1));
    EXPECT_EQ(params->objectForKey("PageSize"), Value(999999));
    EXPECT_EQ(params->stringForKey("RoomId"), "50001");
    EXPECT_EQ(form->tableview->numberOfRowsInSection(0), 3);
    auto tiles = shownTiles(*form);
    ASSERT_EQ(tiles.size(), 7u);  // the last row shows one tile
    EXPECT_NEAR(tiles[0]->frame().width(), 523.0 / 3, 0.01);
    // The first analyst is chosen before any tap, so a packet can be sent without choosing.
    EXPECT_TRUE(tiles[0]->checkBox->isSelected());
    // The third tile of the second row.
    ASSERT_TRUE(ui().tap(tiles[5]));
    ui().settle();
    // The index counts across rows: second row, third tile is 1 * 3 + 2 = 5.
    EXPECT_EQ(form->selectIndex, 5);
    // The tiles are collected again so the check does not depend on cells from before the tap.
    tiles = shownTiles(*form);
    EXPECT_FALSE(tiles[0]->checkBox->isSelected());
    EXPECT_TRUE(tiles[5]->checkBox->isSelected());

    form->amount->setText("12.5");
    form->makeRedPacket();
    settleRequests();
    params = paramsOf("32241");
    EXPECT_EQ(params->stringForKey("userId"), "100001");
    EXPECT_EQ(params->stringForKey("roomId"), "50001");
    EXPECT_EQ(params->intForKey("analystId"), 3005);
    EXPECT_EQ(params->stringForKey("orgId"), "11");
    // The amount goes out as the text typed, not as a number.
    EXPECT_EQ(params->objectForKey("money"), Value("12.5"));
}

TEST_F(RoomGiftsTest, AmountsThatAreNotPositiveNumbersAreRefused) {
    // The edges of the format: a trailing point as in "3." is accepted, while a lone point, a
    // leading space, a sign, an exponent and trailing letters are refused.
    const struct {
        const char* text;
        bool taken;
    } cases[] = {{"", false},      {"0", false},   {"0.00", false},  {"abc", false},
                 {"12abc", false}, {"-1", false},  {"1.2.3", false}, {".", false},
                 {" 5", false},    {"1e3", false}, {"12.5", true},   {"0.5", true},
                 {"7", true},      {"3.", true}};
    for (const auto& c : cases)
        EXPECT_EQ(RoomAnalystList::amountOf(c.text).has_value(), c.taken) << c.text;

    auto form = openForm();
    for (const char* text : {"", "0", "abc"}) {
        form->amount->setText(text);
        form->makeRedPacket();
        // Nothing is sent, and the form says why.
        EXPECT_TRUE(ui().exists("请输入红包金额")) << text;
        // Gives the notice time to go, so that the next round has to show its own.
        ui().advance(2.5);
    }
    // Pending requests are finished before counting, so one sent late would still be noticed.
    settleRequests();
    EXPECT_EQ(sent("32241"), 0u);
}

// The amount is valid here, so what stops the request is that there is no analyst to receive it.
TEST_F(RoomGiftsTest, EmptyAnalystListSendsNothing) {
    svc.setCannedReply("32218", R"({"Code":0,"Data":[]})");
    auto form = openForm();
    form->amount->setText("5");
    form->makeRedPacket();
    settleRequests();
    EXPECT_EQ(sent("32241"), 0u);
}

TEST_F(RoomGiftsTest, RefusalsShowTheirTextAndKeepTheForm) {
    // The first four codes have texts of their own and the reply's "x" is ignored; code 500 has
    // none, so the service's Des is shown.
    const struct {
        const char* reply;
        const char* text;
    } cases[] = {{R"({"Code":2002,"Des":"x"})", "打赏余额不足"},
                 {R"({"Code":1002,"Des":"x"})", "未创建账户"},
                 {R"({"Code":2003,"Des":"x"})", "打赏金额太少"},
                 {R"({"Code":-1,"Des":"x"})", "系统错误"},
                 {R"({"Code":500,"Des":"服务维护中"})", "服务维护中"}};
    auto form = openForm();
    for (const auto& c : cases) {
        svc.setCannedReply("32241", c.reply);
        form->amount->setText("5");
        form->makeRedPacket();
        settleRequests();
        EXPECT_TRUE(ui().exists(c.text)) << c.reply;
        EXPECT_TRUE(form->superview()) << c.reply;
        EXPECT_EQ(form->amount->text(), "5");
        // Time moves on between cases so that one refusal's text does not linger into the next
        // check.
        ui().advance(2);
    }
    // After five refusals the wallet has not been asked to reload its balance, as no money was
    // spent.
    EXPECT_EQ(panel->balanceReloads, 0);
}

TEST_F(RoomGiftsTest, SentPacketGoesToTheChatAndTheFormCloses) {
    auto form = openForm();
    // 张三 is the second analyst of the room in the stand-in.
    auto tiles = shownTiles(*form);
    ASSERT_EQ(tiles.size(), 4u);
    ASSERT_TRUE(ui().tap(tiles[1]));
    form->amount->setText("12.5");
    form->makeRedPacket();
    settleRequests();
    EXPECT_TRUE(ui().exists("打赏成功！"));
    EXPECT_EQ(lastChat(), "送给张三老师一个大红包恭喜发财！");
    ASSERT_TRUE(loop().runUntil([&] {
        return roomBodies(2, 7).size() == 1 &&
               roomBodies(2, 7)[0].find("送给张三老师一个大红包恭喜发财！") != std::string::npos;
    }));
    EXPECT_EQ(panel->balanceReloads, 1);
    // Success does not close the form at once: it is still up with its notice and goes within the
    // next two seconds, leaving the wallet panel in place.
    EXPECT_TRUE(form->superview());
    ui().advance(2);
    EXPECT_FALSE(form->superview());
    EXPECT_TRUE(panel->superview());
}

// The form takes the wallet panel's place rather than lying over it; closing the form brings
// the panel back.
TEST_F(RoomGiftsTest, FormTakesTheWalletPanelsPlace) {
    ASSERT_TRUE(panel->isVisibleOnScreen());
    auto form = openForm();
    ASSERT_TRUE(form);
    // The panel is out of sight but still in the view tree, so closing the form can show the same
    // panel again instead of building a new one.
    EXPECT_FALSE(panel->isVisibleOnScreen());
    EXPECT_TRUE(panel->superview());
    form->closeAction();
    ui().settle();
    EXPECT_TRUE(panel->isVisibleOnScreen());
}

TEST_F(RoomGiftsTest, EditingLiftsTheFormAboveTheKeyboard) {
    auto form = openForm();
    // The delegate methods are called directly, so the lift is tested without real focus.
    form->textFieldDidBeginEditing(*form->amount);
    ui().settle();
    // The top moves up by 200, from 20 to -180, and the height grows from 300 to 360, so the
    // bottom edge rises from 320 to 180.
    EXPECT_EQ(form->frame(), Rect(45, -180, 523, 360));
    form->textFieldDidEndEditing(*form->amount);
    ui().settle();
    EXPECT_EQ(form->frame(), Rect(45, 20, 523, 300));
    form->closeAction();
    EXPECT_FALSE(form->superview());
}

// The desktop window's keyboard takes no room: focusing the amount leaves the form in place, its
// title and close button on the screen.
TEST_F(RoomGiftsTest, WithAKeyboardThatTakesNoRoomTheFormStays) {
    // The height is set before the field gets focus, because the form's move is decided when
    // editing begins.
    Keyboard::setHeight(0);
    auto form = openForm();
    ASSERT_TRUE(ui().tap(form->amount));
    ui().settle();
    EXPECT_TRUE(form->amount->isFirstResponder());
    EXPECT_EQ(form->frame(), Rect(45, 20, 523, 300));
    for (const char* text : {"发红包", "塞进红包"}) {
        auto shown = ui().findContaining(text);
        ASSERT_TRUE(shown) << text;
        EXPECT_TRUE(shown->isVisibleOnScreen()) << text;
        // The form's top is at 20, so anything above that would mean it had been lifted.
        EXPECT_GE(shown->frameInWindow().y(), 20) << text;
    }
    ASSERT_TRUE(ui().type("12.5"));
    EXPECT_EQ(form->amount->text(), "12.5");
    form->hidKeyboard();
    ui().settle();
    EXPECT_EQ(form->frame(), Rect(45, 20, 523, 300));
}

TEST_F(RoomGiftsTest, GiftPageGivesThePropToTheTappedAnalyst) {
    room->showFindAnalyst(Dictionary::make({{"id", Value(1)}, {"name", Value("鲜花")}}));
    settleRequests();
    auto nav = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<FindAnlystViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "选择分析师");
    EXPECT_EQ(page->orgid, "11");
    EXPECT_EQ(page->roomID, "50001");
    ASSERT_EQ(page->datalist->count(), 4u);
    EXPECT_TRUE(ui().exists("                张三"));

    // A refusal keeps the page.
    svc.setCannedReply("32250", R"({"Code":0,"Des":"道具已下架"})");
    // Taps the give button of a row, found by its tag, kGiveTagBase plus the row index. The
    // ASSERTs leave just this lambda, so a missing button fails the test but the lines after the
    // call still run.
    auto give = [&](int row) {
        page->tableView->layoutIfNeeded();
        auto button = std::dynamic_pointer_cast<Button>(
            ui().findTag(FindAnlystViewController::kGiveTagBase + row));
        ASSERT_TRUE(button);
        ASSERT_TRUE(ui().tap(button));
        settleRequests();
    };
    // The refusal carries Code 0, which the analyst list uses for a good reply, so this request
    // must not treat 0 as success.
    give(2);
    EXPECT_TRUE(ui().exists("道具已下架"));
    EXPECT_EQ(room->presentedViewController(), nav);
    EXPECT_EQ(panel->propReloads, 0);
    ui().advance(2);

    svc.clearCannedReply("32250");
    give(1);
    auto params = paramsOf("32250");
    EXPECT_EQ(params->stringForKey("InvestorId"), "100001");
    EXPECT_EQ(params->objectForKey("PropId"), Value(1));
    EXPECT_EQ(params->stringForKey("orgId"), "11");
    EXPECT_EQ(params->stringForKey("RoomId"), "50001");
    // Row 1 is 张三, whose id is 2101; the chat line below has to name the same analyst.
    EXPECT_EQ(params->intForKey("ReceiveId"), 2101);
    EXPECT_TRUE(ui().exists("赠送成功"));
    EXPECT_EQ(lastChat(), "送给张三老师一个礼物 鲜花");
    // The props are reloaded once, for the gift that went through; the refused one left the count
    // at 0.
    EXPECT_EQ(panel->propReloads, 1);
    EXPECT_FALSE(room->presentedViewController());
}

// A row other than the one in the test above shows that the receiver follows the button's row: row
// 2 gives id 2102 and the name 李四.
TEST_F(RoomGiftsTest, GiftToTheThirdRowNamesItsAnalyst) {
    room->showFindAnalyst(Dictionary::make({{"id", Value(2)}, {"name", Value("掌声")}}));
    settleRequests();
    auto nav = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    auto page = std::dynamic_pointer_cast<FindAnlystViewController>(nav->topViewController());
    page->tableView->layoutIfNeeded();
    auto button =
        std::dynamic_pointer_cast<Button>(ui().findTag(FindAnlystViewController::kGiveTagBase + 2));
    ASSERT_TRUE(button);
    // The action is called with the button itself, which is all the page gets to tell which row
    // was meant.
    page->giveProp(*button);
    settleRequests();
    EXPECT_EQ(paramsOf("32250")->intForKey("ReceiveId"), 2102);
    EXPECT_EQ(lastChat(), "送给李四老师一个礼物 掌声");
}

}  // namespace
