// The room's handling of the call robot's pushes (10038) from the stand-in: the card slides
// in and hides 6 s after the latest call, the robot picture calls meanwhile, the history
// reloads for full calls only, a tap on the card opens the history, and a room without a
// robot shows nothing.
#include <optional>

#include "core/ui/CallRobotPanels.h"
#include "platform/render/Image.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

class CallCardRecorder : public CallCardPanel {
  public:
    using CallCardPanel::CallCardPanel;
    void showPushedCall(const Dict& call) override {
        shown.push_back(call);
        const int64_t status = call->objectForKey("status").integerValue();
        Rect f = frame();
        f.size.height = status == 1 || status == 2 ? 80 : 120;
        setFrame(f);
    }
    std::vector<Dict> shown;
};

class HistoryRecorder : public CallHistoryPanel {
  public:
    using CallHistoryPanel::CallHistoryPanel;
    void setRoomId(const std::string& id) override {
        roomId = id;
        told.push_back("roomId");
    }
    void setRobotId(const std::string& id) override {
        robotId = id;
        told.push_back("robotId");
    }
    void setWorkingMode(int mode) override {
        workingMode = mode;
        told.push_back("workingMode");
    }
    void setIsShowHistory(bool shown) override {
        isShowHistory = shown;
        told.push_back("isShowHistory");
    }
    void setDelegate(CallHistoryOwner*) override { told.push_back("delegate"); }
    void selectIndex(int index) override { tab = index; }
    void reloadDataList() override { ++reloads; }
    void setState(int s) override { states.push_back(s); }
    std::string robotId, roomId;
    int workingMode = -1;
    std::optional<bool> isShowHistory;
    std::vector<std::string> told;  // the set-up calls in order
    int tab = 0, reloads = 0;
    std::vector<int> states;
};

class RoomCallRobotTest : public RoomTest {
  protected:
    std::shared_ptr<CallCardRecorder> card;
    std::shared_ptr<HistoryRecorder> history;

    void SetUp() override {
        RoomTest::SetUp();
        CallRobotPanels::registerMakers(
            [this](const Rect& f) { return history = std::make_shared<HistoryRecorder>(f); },
            [this](const Rect& f) { return card = std::make_shared<CallCardRecorder>(f); });
    }
    void TearDown() override {
        CallRobotPanels::resetForTesting();
        RoomTest::TearDown();
    }
    void openRobotRoom(int isShoutBill = 1, int workingMode = 0) {
        auto r = row(0);
        r->setObject(Value(isShoutBill), "IsShoutBill");
        r->setObject(Value(12), "RobotId");
        r->setObject(Value(workingMode), "WorkingMode");
        open(r);
        ui().settle();
    }
    // Sends one call over the main link and turns the loop until the room has seen it.
    void pushCall(const std::string& json) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "RecvCallPiece",
                                                        [&](const Notification&) { ++seen; });
        svc.push(service::Link::kMain, {.type = 10038, .body = json});
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
    }
    // The picture's name ("flash_call@2x.gif" is named "flash_call").
    std::string robotPicture() {
        auto image = room->callRobot().robot()->image();
        return image ? image->name() : "";
    }
};

TEST_F(RoomCallRobotTest, PanelIsSetUpWithTheRoomAndItsWorkingMode) {
    for (const int mode : {2, 1}) {
        openRobotRoom(1, mode);
        ASSERT_TRUE(history);
        EXPECT_EQ(history->told, (std::vector<std::string>{"robotId", "delegate", "roomId",
                                                           "workingMode", "isShowHistory"}));
        EXPECT_EQ(history->roomId, "50001");
        EXPECT_EQ(history->robotId, "12");
        EXPECT_EQ(history->workingMode, mode);
        EXPECT_EQ(history->isShowHistory, std::optional<bool>(mode == 2)) << mode;
        room->exitRoom();
        ui().settle();
    }
}

TEST_F(RoomCallRobotTest, CardSlidesInAndHidesAfterSixSeconds) {
    openRobotRoom();
    ASSERT_TRUE(card && history);
    // Placed off screen to the left: two thirds of the price panel's width.
    EXPECT_NEAR(card->frame().x(), -479.0 * 2 / 3, 0.01);
    // Under the top bar.
    EXPECT_EQ(card->frame().y(), room->topBarFrame().maxY());
    EXPECT_EQ(card->frame().width(), 250);
    EXPECT_EQ(card->frame().height(), 120);

    pushCall(
        R"({"status":0,"name":"美原油","level":1,"percent":1.5,"last":60,"fail":62,"average":55})");
    ui().advance(0.3);
    ASSERT_EQ(card->shown.size(), 1u);
    EXPECT_EQ(card->shown[0]->stringForKey("name"), "美原油");
    EXPECT_NEAR(card->frame().x(), 45, 0.01);
    // Shown, it leaves the top bar's back button and title in view.
    for (const std::shared_ptr<View>& v :
         {std::static_pointer_cast<View>(room->bars().top()->backBtn),
          std::static_pointer_cast<View>(room->bars().top()->playNowUserName)})
        EXPECT_FALSE(card->frameInWindow().intersects(v->frameInWindow()));
    EXPECT_EQ(history->states, std::vector<int>{0});
    EXPECT_EQ(history->reloads, 1);
    EXPECT_EQ(robotPicture(), "flash_call");
    ui().advance(5.5);
    EXPECT_NEAR(card->frame().x(), 45, 0.01);
    ui().advance(0.5);
    EXPECT_NEAR(card->frame().x(), -250, 0.01);
    EXPECT_EQ(robotPicture(), "flash_normal");
}

TEST_F(RoomCallRobotTest, StatusDecidesTheCardAndTheReload) {
    openRobotRoom();
    struct Case {
        int status;
        bool shown;
        int reloads;
        double height;
    };
    // 1 and 2: notices, no reload; 3: a full call, reloaded; 7: the card as it was.
    for (const Case c : {Case{1, true, 0, 80}, Case{3, true, 1, 120}, Case{2, true, 0, 80},
                         Case{7, false, 0, 80}}) {
        const size_t shownBefore = card->shown.size();
        const int reloadsBefore = history->reloads;
        pushCall(R"({"status":)" + std::to_string(c.status) + "}");
        ui().advance(0.3);
        EXPECT_EQ(card->shown.size() - shownBefore, c.shown ? 1u : 0u) << c.status;
        EXPECT_EQ(history->reloads - reloadsBefore, c.reloads) << c.status;
        EXPECT_EQ(history->states.back(), c.status);
        EXPECT_EQ(card->frame().height(), c.height) << c.status;
        // Out whatever the status.
        EXPECT_NEAR(card->frame().x(), 45, 0.01) << c.status;
    }
}

TEST_F(RoomCallRobotTest, NewCallIsShownItsFullTime) {
    openRobotRoom();
    pushCall(R"({"status":0,"name":"黄金"})");
    ui().advance(4);
    pushCall(R"({"status":0,"name":"白银"})");
    // The first call's 6 s are over; the second's are not.
    ui().advance(3);
    EXPECT_NEAR(card->frame().x(), 45, 0.01);
    EXPECT_EQ(robotPicture(), "flash_call");
    ui().advance(3.3);
    EXPECT_NEAR(card->frame().x(), -250, 0.01);
}

TEST_F(RoomCallRobotTest, TapOnTheCardOpensTheHistory) {
    openRobotRoom();
    pushCall(R"({"status":0,"name":"黄金"})");
    ui().advance(0.3);
    // With the bars away the card is free to tap.
    ASSERT_TRUE(ui().tap(room->bars().stageButton()));
    ui().settle();
    ASSERT_TRUE(ui().tap(card));
    ui().settle();
    EXPECT_TRUE(room->callRobot().isShowShout());
    EXPECT_EQ(history->robotId, "12");
    EXPECT_EQ(history->tab, 1);
    EXPECT_EQ(history->reloads, 2);
    EXPECT_NEAR(history->frame().x(), 45, 0.01);
    EXPECT_NEAR(card->frame().x(), -250, 0.01);
    EXPECT_EQ(robotPicture(), "flash_normal");
}

// The card slides in over whatever side panel is open (the chat, the robot's own panel): the
// call is seen as pushed whichever is open.
TEST_F(RoomCallRobotTest, CardComesOverTheOpenPanel) {
    openRobotRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    ui().settle();
    for (int i = 0; i < 2; ++i) {
        pushCall(R"({"status":0,"name":"美原油","last":60,"fail":62})");
        ui().advance(0.3);
        const Point middle = card->frameInWindow().center();
        auto hit = room->view()->hitTest(middle);
        EXPECT_TRUE(hit && hit->isDescendantOf(card.get())) << i;
        ui().advance(6);
        // Then the robot's panel, opened over the chat.
        if (i == 0) room->popDetail();
        ui().settle();
    }
    // A panel opened while the card is out lies under the card.
    pushCall(R"({"status":0,"name":"黄金"})");
    ui().advance(0.3);
    room->chatButtonAction(*room->leftBar().chatButton());
    ui().settle();
    auto hit = room->view()->hitTest(card->frameInWindow().center());
    EXPECT_TRUE(hit && hit->isDescendantOf(card.get()));
}

TEST_F(RoomCallRobotTest, RoomWithoutRobotShowsNothing) {
    openRobotRoom(0);
    EXPECT_FALSE(card);
    EXPECT_FALSE(history);
    EXPECT_FALSE(room->callRobot().card());
    pushCall(R"({"status":0,"name":"黄金"})");
    ui().advance(0.3);
    EXPECT_FALSE(room->callRobot().cardTimer());
}

TEST_F(RoomCallRobotTest, CallIsTakenOnlyWhileTheRoomIsOnScreen) {
    openRobotRoom();
    room->viewWillDisappear(false);
    pushCall(R"({"status":0,"name":"黄金"})");
    ui().advance(0.3);
    EXPECT_TRUE(card->shown.empty());
    room->viewWillAppear(false);
    // A body that is not JSON is no call.
    pushCall("not json");
    ui().advance(0.3);
    EXPECT_TRUE(card->shown.empty());
    EXPECT_TRUE(history->states.empty());
}

}  // namespace
