// The live room with the directory's call-robot panels as the application registers them:
// the stand-in's pushed calls fill the real card (a guest's notice, then with access a buy
// call, a call without entry and stop-loss, a sell call), and a walk keeps the room's screens
// with the chart, the tickers and the card as PNGs.
#include <filesystem>

#include "app/PageRegistry.h"
#include "core/net/RequestManage.h"
#include "directory/CallPieceHistory.h"
#include "directory/PushCallView.h"
#include "market/draw/ChartAllView.h"
#include "platform/render/Color.h"
#include "room/RoomTestSupport_test.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

class RoomCallCardTest : public RoomTest {
  protected:
    void SetUp() override {
        RoomTest::SetUp();
        RequestManage::setEndpointURL(svc.endpoint());
        registerPages();
    }
    void TearDown() override {
        CallRobotPanels::resetForTesting();
        RequestManage::resetForTesting();
        RoomTest::TearDown();
    }
    // Sends the stand-in's next call and lets the card slide in.
    void nextCall() {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "RecvCallPiece",
                                                        [&](const Notification&) { ++seen; });
        EXPECT_EQ(service::pushCallPiece(svc), 1u);
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
        ui().advance(0.3);
    }
    // Gives the room's guest access to the robot's calls.
    void entitleGuest() {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        service::entitleToCalls(svc.state(), "900001");
    }
    std::shared_ptr<PushCallView> card() {
        return std::dynamic_pointer_cast<PushCallView>(room->callRobot().card());
    }
    void openRobotRoom(int workingMode = 0) {
        auto r = row(0);
        r->setObject(Value(1), "IsShoutBill");
        r->setObject(Value(12), "RobotId");
        r->setObject(Value(workingMode), "WorkingMode");
        open(r);
        ui().settle();
        ASSERT_TRUE(card());
    }
};

TEST_F(RoomCallCardTest, PushedCallsFillTheCard) {
    openRobotRoom();
    auto c = card();
    // A guest gets the recharge notice on a shorter card, and nothing of the call.
    nextCall();
    EXPECT_EQ(c->frame().height(), 80);
    EXPECT_NEAR(c->frame().x(), 45, 0.01);
    EXPECT_FALSE(c->tipView->isHidden());
    EXPECT_EQ(c->tipView->text(), "智能机器人发现机会，您需充能激活智能喊单");
    EXPECT_EQ(c->valueKind->text(), "");
    // With access the calls come in full. Level 0: a buy call.
    entitleGuest();
    nextCall();
    EXPECT_EQ(c->frame().height(), 120);
    EXPECT_TRUE(c->tipView->isHidden());
    EXPECT_EQ(c->valueKind->text(), "现货黄金");
    EXPECT_EQ(c->valueDirection->text(), "买入");
    EXPECT_EQ(c->valueDirection->textColor(), Color::rgb(255, 45, 72));
    EXPECT_EQ(c->valueFlv->text(), "上涨\n0.80");
    ASSERT_TRUE(c->flvImage->image());
    EXPECT_EQ(c->flvImage->image()->name(), "bg_rise");
    // Status 3: no entry and no stop-loss, the target still shown.
    nextCall();
    EXPECT_EQ(c->frame().height(), 120);
    EXPECT_EQ(c->valueComein->text(), "--");
    EXPECT_EQ(c->valueStop->text(), "--");
    EXPECT_EQ(c->valueGoal->text(), "3.90");
    // {status 0, 美原油, level 1, percent 1.5, last 60, fail 62, average 55}: a sell call.
    nextCall();
    EXPECT_EQ(c->valueKind->text(), "美原油");
    EXPECT_EQ(c->valueDirection->text(), "卖出");
    EXPECT_EQ(c->valueDirection->textColor(), Color::rgb(28, 155, 76));
    EXPECT_EQ(c->valueFlv->text(), "下跌\n1.50");
    EXPECT_EQ(c->flvImage->image()->name(), "bg_fall");
    EXPECT_EQ(c->valueComein->text(), "60.00");
    EXPECT_EQ(c->valueStop->text(), "62.00");
    EXPECT_EQ(c->valueGoal->text(), "55.00");
    EXPECT_EQ(c->valueGoal->textColor(), Color::rgb(233, 175, 17));
    ui().advance(6);
    EXPECT_NEAR(c->frame().x(), -250, 0.01);
}

// The robot picture opens the directory's history panel, which asks for the calls of this
// room's robot and lists the stand-in's answer.
TEST_F(RoomCallCardTest, RobotPictureOpensTheHistoryOfThisRoom) {
    entitleGuest();
    openRobotRoom(2);
    auto panel = std::dynamic_pointer_cast<CallPieceHistory>(room->callRobot().history());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->roomId, "50001");
    EXPECT_TRUE(panel->isShowHistory);
    ASSERT_TRUE(room->callRobot().robot());
    // The top bar lies over the picture until a tap on the stage slides the bars away.
    ASSERT_TRUE(ui().tap(room->bars().stageButton()));
    ui().settle();
    ASSERT_TRUE(ui().tap(room->callRobot().robot()));
    ASSERT_TRUE(loop().runUntil([&] { return panel->datalist->count() > 0; }));
    ui().settle();
    std::vector<Dict> asked;
    for (const auto& r : svc.recorder().requests())
        if (r.code == "90365") asked.push_back(Json::parse(r.json).value().asDict());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back()->stringForKey("roomId"), "50001");
    EXPECT_EQ(asked.back()->stringForKey("robotId"), "12");
    EXPECT_EQ(asked.back()->objectForKey("workingMode").integerValue(), 2);
    EXPECT_NEAR(panel->frame().x(), room->leftBar().leftBarView()->frame().width(), 0.01);
    EXPECT_TRUE(ui().exists("成功"));
}

// The room with its chart, tickers and a pushed call, kept as pictures in the build folder.
TEST_F(RoomCallCardTest, HeadlessWalkKeepsTheMarketScreens) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/room-market-walk";
    std::filesystem::create_directories(dir);
    auto shot = [&](const std::string& name) {
        EXPECT_TRUE(ui().snapshot(dir + "/" + name + ".png")) << name;
        EXPECT_TRUE(ui().placeholderPictures().empty()) << "placeholders on " << name;
    };
    entitleGuest();
    openRobotRoom();
    ASSERT_TRUE(loop().runUntil([&] {
        return room->tickers().flag() == 1 && !room->tickers().quickNews()->text().empty() &&
               !room->market().kLinetopView()->drawLineDataArray().empty();
    }));
    room->hidePicture();
    ui().settle();
    EXPECT_TRUE(ui().exists("美原油"));
    shot("01-chart-and-tickers");
    nextCall();
    shot("02-pushed-call");
    ui().advance(6);
    ui().advance(5);
    shot("03-ticker-rolled");
}

}  // namespace
