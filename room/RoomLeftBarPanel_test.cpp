// The room's left bar panel against the stand-in: the radio buttons and their pop container, the
// calls list, the red dots, the wallet button, the robot picture and a walk through the four
// buttons that keeps its screens.
#include <filesystem>

#include "core/net/RequestManage.h"
#include "core/ui/LoginPage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/TableViewCell.h"
#include "room/GroupTalkView.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

class LeftBarLoginPage : public ViewController, public LoginPage {
  public:
    void setDelegete(std::weak_ptr<LoginPageDelegate>) override {}
    std::shared_ptr<LoginPageDelegate> delegete() const override { return nullptr; }
};

class TestHistoryPanel : public CallHistoryPanel {
  public:
    using CallHistoryPanel::CallHistoryPanel;
    void setRoomId(const std::string&) override {}
    void setRobotId(const std::string& id) override { robotId = id; }
    void setWorkingMode(int mode) override { workingMode = mode; }
    void setIsShowHistory(bool) override {}
    void setDelegate(CallHistoryOwner*) override {}
    void selectIndex(int index) override { tab = index; }
    void reloadDataList() override { ++reloads; }
    void setState(int) override {}
    std::string robotId;
    int workingMode = 0, tab = 0, reloads = 0;
};

class LeftBarTest : public RoomRequestsTest {
  protected:
    int walletsMade = 0;

    void SetUp() override {
        RoomRequestsTest::SetUp();
        Pages::registerPage("LoginViewViewController",
                            [] { return std::make_shared<LeftBarLoginPage>(); });
        RoomMoneyPacketMaker::setMaker([this](const Rect& frame, auto) {
            ++walletsMade;
            auto panel = std::make_shared<View>(frame);
            panel->setTag(RoomLeftBarPanel::kWalletPanelTag);
            panel->setBackgroundColor(Color::rgb(40, 40, 40));
            return panel;
        });
    }
    void TearDown() override {
        RoomMoneyPacketMaker::setMaker(nullptr);
        CallRobotPanels::resetForTesting();
        RoomRequestsTest::TearDown();
    }
    RoomLeftBarPanel& bar() { return room->leftBar(); }
    Button& button(int tag) { return *bar().leftBarButton(tag); }
    void press(int tag) {
        bar().actionLeftBar(button(tag));
        ui().settle();
    }
    void settleRequests() {
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        ui().settle();
    }
    static void expectFrame(const Rect& f, const Rect& want) {
        EXPECT_NEAR(f.x(), want.x(), 0.01);
        EXPECT_NEAR(f.y(), want.y(), 0.01);
        EXPECT_NEAR(f.width(), want.width(), 0.01);
        EXPECT_NEAR(f.height(), want.height(), 0.01);
    }
    int selectedRadios() {
        int n = 0;
        for (int tag = 1359; tag <= 1361; ++tag) n += button(tag).isSelected() ? 1 : 0;
        return n;
    }
};

TEST_F(LeftBarTest, RadioButtonsShareOneContainer) {
    open(row(0));
    const double wide = (568 - 45) * 2.0 / 3;  // 348.67
    expectFrame(bar().leftBarView()->frame(), {0, 20, 45, 240});
    expectFrame(button(1361).frame(), {0, 120, 45, 45});
    EXPECT_FALSE(bar().isShowPop());

    press(1360);
    EXPECT_TRUE(bar().isShowPop());
    EXPECT_EQ(bar().leftBarSelectTag(), 1);
    expectFrame(bar().popbgView()->frame(), {45, 20, wide, 300});
    EXPECT_NEAR(bar().topBgImg()->frame().height(), 22.5 + 60, 0.01);
    EXPECT_FALSE(room->chat().table()->isHidden());
    // Showing the container slides the bars away.
    EXPECT_TRUE(room->bars().stageButton()->isSelected());

    // Another button while the container is in: the view changes, the container stays.
    press(1359);
    EXPECT_EQ(bar().leftBarSelectTag(), 0);
    expectFrame(bar().popbgView()->frame(), {45, 20, 160, 160});
    EXPECT_NEAR(bar().bottomBgImg()->frame().y(), 22.5, 0.01);
    EXPECT_FALSE(bar().bigHeadImage()->isHidden());
    EXPECT_TRUE(room->chat().table()->isHidden());
    EXPECT_EQ(selectedRadios(), 1);
    EXPECT_TRUE(button(1359).isSelected());

    // The selected one again: out, nothing selected.
    press(1359);
    EXPECT_FALSE(bar().isShowPop());
    EXPECT_EQ(bar().leftBarSelectTag(), 0);
    EXPECT_EQ(selectedRadios(), 0);
    expectFrame(bar().popbgView()->frame(), {-160, 20, 160, 160});
}

// The chat opened and closed with its button: the bars that its opening slid away come back, and
// the first tap on the back button or the watch button acts (a tap on the stage while the chat
// was open keeps the bars as the user left them).
TEST_F(LeftBarTest, ClosingThePopViewBringsBackTheBarsItTookAway) {
    open(row(0));
    auto chat = bar().chatButton();
    const auto& top = room->bars().top();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ui().tap(chat));
        ui().advance(0.5);
        EXPECT_TRUE(room->bars().stageButton()->isSelected()) << round;
        ASSERT_TRUE(ui().tap(chat));
        ui().advance(0.5);
        EXPECT_FALSE(room->bars().stageButton()->isSelected()) << round;
        EXPECT_EQ(top->frame(), room->topBarFrame()) << round;
        EXPECT_EQ(room->bars().bottom()->frame(), room->bottomBarFrame()) << round;
        ASSERT_TRUE(ui().tap(top->backBtn));
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u) << round;
        AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);
        ui().settle();
    }
    // Bars brought back by the stage while the chat was open stay; bars sent away stay away.
    ASSERT_TRUE(ui().tap(chat));
    ui().advance(0.5);
    const Point beside{500, 150};  // the stage right of the open chat
    ui().tapAt(beside);
    ui().advance(0.5);
    EXPECT_FALSE(room->bars().stageButton()->isSelected());
    ui().tapAt(beside);
    ui().advance(0.5);
    EXPECT_TRUE(room->bars().stageButton()->isSelected());
    ASSERT_TRUE(ui().tap(chat));
    ui().advance(0.5);
    EXPECT_TRUE(room->bars().stageButton()->isSelected());
}

TEST_F(LeftBarTest, CallsListLoadsAndShowsItsEmptyText) {
    open(row(0));
    press(1361);
    settleRequests();
    EXPECT_EQ(bar().leftBarSelectTag(), 2);
    ASSERT_GT(bar().foreCastData()->count(), 0u);
    EXPECT_TRUE(bar().noForeCast()->isHidden());
    const auto first = bar().foreCastData()->objectAtIndex(0).asDict();
    auto calls = ui().within(bar().foreCastTable());
    EXPECT_TRUE(calls.exists(first->stringForKey("Title")));
    // The first page of the analyst's calls, of any organisation (the number 0).
    std::vector<Dict> asked;
    for (const auto& r : svc.recorder().requests())
        if (r.code == "190360") asked.push_back(Json::parse(r.json).value().asDict());
    ASSERT_FALSE(asked.empty());
    ASSERT_EQ(asked.back()->count(), 3u);
    EXPECT_TRUE((*asked.back())["PageIndex"].isString());
    EXPECT_EQ((*asked.back())["PageIndex"].string(), "1");
    EXPECT_EQ((*asked.back())["OwnerId"].string(), "2001");
    EXPECT_TRUE((*asked.back())["OrganId"].isInteger());
    EXPECT_EQ((*asked.back())["OrganId"].integerValue(), 0);

    // An analyst without forecasts: the list empties and says so.
    bar().sentRequestForeCast("987654");
    settleRequests();
    EXPECT_EQ(bar().foreCastData()->count(), 0u);
    EXPECT_FALSE(bar().noForeCast()->isHidden());
    EXPECT_TRUE(ui().within(bar().popbgView()).exists("还没有喊单哦~"));

    // A refusing "Code" with an array still replaces the list; a reply without one does not.
    svc.setCannedReply("190360", R"({"Code":1,"Data":[{"Title":"照样换上"}]})");
    bar().sentRequestForeCast("2001");
    settleRequests();
    ASSERT_EQ(bar().foreCastData()->count(), 1u);
    svc.setCannedReply("190360", R"({"Code":0,"Data":{}})");
    bar().sentRequestForeCast("2001");
    settleRequests();
    ASSERT_EQ(bar().foreCastData()->count(), 1u);
    EXPECT_TRUE(calls.exists("照样换上"));
    bar().foreCastData()->removeAllObjects();

    // A failed request changes nothing.
    bar().foreCastData()->addObject(Value(Dictionary::make({{"Title", Value("留下")}})));
    RequestManage::setEndpointURL("http://127.0.0.1:1/none");
    bar().sentRequestForeCast("2001");
    settleRequests();
    EXPECT_EQ(bar().foreCastData()->count(), 1u);
}

TEST_F(LeftBarTest, RowBreaksBecomeLinesAndTheRowGrows) {
    EXPECT_EQ(RoomLeftBarPanel::returnStringWithTime("", "x"), "<font color='#ffffff'>x</font>");
    EXPECT_EQ(RoomLeftBarPanel::returnStringWithTime("09:30", "x"),
              "<font color='#ffffff'><span> <font color='#ff0000'>09:30&nbsp;&nbsp;</span></font>"
              "x</font>");
    open(row(0));
    bar().foreCastTable()->setHidden(false);
    bar().bigHeadImage()->setHidden(true);
    bar().foreCastData() = Array::make();
    for (const char* contents : {"a", "a<br>b<br>c"})
        bar().foreCastData()->addObject(Value(Dictionary::make({{"Title", Value("看多")},
                                                                {"Contents", Value(contents)},
                                                                {"AddTime", Value(1765900000)}})));
    bar().foreCastTable()->reloadData();
    ui().settle();
    auto& table = *bar().foreCastTable();
    const double one = bar().heightForRowAtIndexPath(table, IndexPath::forRow(0, 0));
    const double three = bar().heightForRowAtIndexPath(table, IndexPath::forRow(1, 0));
    EXPECT_GT(three, one);
    auto cell = bar().cellForRowAtIndexPath(table, IndexPath::forRow(1, 0));
    auto text = std::dynamic_pointer_cast<RichTextLabel>(cell->contentView().viewWithTag(1443));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->plainText(), "a\nb\nc");
    EXPECT_EQ(cell->reuseIdentifier(), "IntoTalkCell");

    // A call whose values are null shows no text for them, and no time.
    bar().foreCastData()->addObject(Value(Dictionary::make(
        {{"Title", Value::null()}, {"Contents", Value::null()}, {"AddTime", Value::null()}})));
    auto nulls = bar().cellForRowAtIndexPath(table, IndexPath::forRow(2, 0));
    for (int tag : {1452, 1531}) {
        auto label = std::dynamic_pointer_cast<Label>(nulls->contentView().viewWithTag(tag));
        ASSERT_TRUE(label) << tag;
        EXPECT_EQ(label->text(), "") << tag;
    }
    auto empty = std::dynamic_pointer_cast<RichTextLabel>(nulls->contentView().viewWithTag(1443));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->plainText(), "");
}

TEST_F(LeftBarTest, DotsLightOnlyForTheHiddenView) {
    open(row(0));
    press(1361);
    auto chat = [&] {
        NotificationCenter::defaultCenter().postNotificationName(
            "GROUNTALK",
            Value(Dictionary::make(
                {{"RoomNumber", Value(50001)},
                 {"Json",
                  Value(
                      R"({"accountFrom":8,"chatMsg":"来了","pattern":1,"nickName":"老王","chartTime":1700000000})")}})));
    };
    chat();
    EXPECT_FALSE(bar().msgNew()->isHidden());
    press(1360);
    EXPECT_TRUE(bar().msgNew()->isHidden());
    chat();
    EXPECT_TRUE(bar().msgNew()->isHidden());
    bar().forecastNew()->setHidden(false);
    press(1361);
    EXPECT_TRUE(bar().forecastNew()->isHidden());
}

TEST_F(LeftBarTest, WalletOpensOnePanelOrTheLoginPage) {
    open(row(0));
    press(1362);
    EXPECT_EQ(walletsMade, 0);
    auto nav = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    ASSERT_TRUE(nav && std::dynamic_pointer_cast<LeftBarLoginPage>(nav->topViewController()));
    nav->dismissViewController(false);
    ui().settle();

    defaults().setObject(Value("7"), "UserId");
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1362)));
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1362)));
    ui().settle();
    EXPECT_EQ(walletsMade, 1);
    auto panel = room->view()->viewWithTag(11333);
    ASSERT_TRUE(panel);
    expectFrame(panel->frame(), {45, 20, 523, 300});
    // The panel on top: its button is marked.
    EXPECT_TRUE(button(1362).isSelected());
    EXPECT_FALSE(bar().isShowPop());
    // Closed by itself (it leaves the room's view): the mark goes.
    panel->removeFromSuperview();
    ui().settle();
    EXPECT_FALSE(button(1362).isSelected());
}

// The chat and the wallet share the area beside the bar: the one opened last lies on top and
// its button alone is marked; the button of the one under it brings it back, the button of the
// one on top closes it (the wallet has its own close button).
TEST_F(LeftBarTest, TheLastSidePanelOpenedIsOnTopAndMarked) {
    defaults().setObject(Value("7"), "UserId");
    open(row(0));
    const Point inBoth{150, 150};
    auto shownAt = [&](const std::shared_ptr<View>& panel) {
        auto hit = room->view()->hitTest(inBoth);
        return hit && hit->isDescendantOf(panel.get());
    };
    press(1360);
    EXPECT_TRUE(button(1360).isSelected());
    EXPECT_TRUE(shownAt(bar().popbgView()));

    press(1362);
    auto wallet = room->view()->viewWithTag(11333);
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(shownAt(wallet));
    EXPECT_TRUE(button(1362).isSelected());
    EXPECT_FALSE(button(1360).isSelected());
    EXPECT_TRUE(bar().isShowPop());  // still open, under the wallet

    // The chat's button brings the chat back over the wallet; it does not close it.
    press(1360);
    EXPECT_TRUE(bar().isShowPop());
    EXPECT_TRUE(shownAt(bar().popbgView()));
    EXPECT_FALSE(room->chat().table()->isHidden());
    EXPECT_TRUE(button(1360).isSelected());
    EXPECT_FALSE(button(1362).isSelected());

    // The wallet's button brings the wallet there back: one panel still.
    press(1362);
    EXPECT_EQ(walletsMade, 1);
    EXPECT_TRUE(shownAt(wallet));
    EXPECT_TRUE(button(1362).isSelected());
    EXPECT_FALSE(button(1360).isSelected());

    // The chat on top again, then closed by its button: the wallet under it is on top.
    press(1360);
    press(1360);
    EXPECT_FALSE(bar().isShowPop());
    EXPECT_EQ(selectedRadios(), 0);
    EXPECT_TRUE(shownAt(wallet));
    EXPECT_TRUE(button(1362).isSelected());

    // The wallet closes over the open calls: the calls' button is marked again.
    press(1361);
    press(1362);
    EXPECT_FALSE(button(1361).isSelected());
    wallet->removeFromSuperview();
    ui().settle();
    EXPECT_TRUE(button(1361).isSelected());
    EXPECT_FALSE(button(1362).isSelected());
    EXPECT_TRUE(shownAt(bar().popbgView()));
}

TEST_F(LeftBarTest, RobotPictureCoversTheAnalystAndTogglesItsPanel) {
    std::shared_ptr<TestHistoryPanel> made;
    CallRobotPanels::registerMakers(
        [&](const Rect& frame) { return made = std::make_shared<TestHistoryPanel>(frame); },
        nullptr);
    auto robotRow = row(0);
    robotRow->setObject(Value(1), "IsShoutBill");
    robotRow->setObject(Value(12), "RobotId");
    robotRow->setObject(Value(2), "WorkingMode");
    open(robotRow);
    ASSERT_TRUE(room->callRobot().robot() && made);
    EXPECT_EQ(made->robotId, "12");
    EXPECT_EQ(made->workingMode, 2);
    expectFrame(made->frame(), {-523, 20, 523, 300});
    // With the bars away, a tap on the analyst button's place reaches the robot picture.
    ASSERT_TRUE(ui().tap(room->bars().stageButton()));
    ui().settle();
    EXPECT_EQ(room->view()->hitTest({20, 40}), room->callRobot().robot());
    ASSERT_TRUE(ui().tap(room->callRobot().robot()));
    ui().settle();
    EXPECT_FALSE(bar().isShowPop());
    EXPECT_TRUE(room->callRobot().isShowShout());
    EXPECT_EQ(made->tab, 1);
    EXPECT_EQ(made->reloads, 1);
    EXPECT_NEAR(made->frame().x(), 45, 0.01);
    // The chat opened over the robot's panel lies on top; the robot picture brings the panel
    // back over it, and then closes it.
    press(1360);
    auto hit = [&] { return room->view()->hitTest({150, 150}); };
    EXPECT_TRUE(hit()->isDescendantOf(bar().popbgView().get()));
    EXPECT_TRUE(button(1360).isSelected());
    room->popDetail();
    ui().settle();
    EXPECT_TRUE(room->callRobot().isShowShout());
    EXPECT_TRUE(hit()->isDescendantOf(made.get()));
    EXPECT_FALSE(button(1360).isSelected());
    room->popDetail();
    ui().settle();
    EXPECT_FALSE(room->callRobot().isShowShout());
    EXPECT_NEAR(made->frame().x(), -523, 0.01);
    EXPECT_TRUE(button(1360).isSelected());
}

// Walks through the four buttons as a user would and writes each screen to the build folder.
TEST_F(LeftBarTest, HeadlessWalkKeepsItsScreens) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/room-left-bar-walk";
    std::filesystem::create_directories(dir);
    auto shot = [&](const std::string& name) {
        EXPECT_TRUE(ui().snapshot(dir + "/" + name + ".png")) << name;
    };
    defaults().setObject(Value("7"), "UserId");
    open(row(0));
    ui().settle();
    shot("01-room");
    // The bars first slide away so that the analyst button is free.
    ASSERT_TRUE(ui().tap(room->bars().stageButton()));
    ui().settle();
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1359)));
    ui().settle();
    EXPECT_TRUE(ui().within(bar().bigHeadImage()).exists("金牛老李"));
    shot("02-analyst");
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1360)));
    ui().settle();
    EXPECT_FALSE(room->chat().table()->isHidden());
    shot("03-chat");
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1361)));
    settleRequests();
    EXPECT_GT(bar().foreCastData()->count(), 0u);
    shot("04-calls");
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1361)));
    ui().settle();
    EXPECT_FALSE(bar().isShowPop());
    ASSERT_TRUE(ui().tap(bar().leftBarButton(1362)));
    ui().settle();
    EXPECT_TRUE(room->view()->viewWithTag(11333));
    shot("05-wallet");
}

}  // namespace
