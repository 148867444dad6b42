// The room's bars against the stand-in: the stage button that slides them away and back, and
// the like, follow, collect and share buttons.
#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/ui/LoginPage.h"
#include "platform/kits/ShareSheet.h"
#include "platform/ui/NavigationController.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

// Being both a ViewController and a LoginPage, it can sit on a navigation stack and be recognised
// there by a cast. It drops the delegate, so no login result comes back from it.
class ActionsLoginPage : public ViewController, public LoginPage {
  public:
    void setDelegete(std::weak_ptr<LoginPageDelegate>) override {}
    std::shared_ptr<LoginPageDelegate> delegete() const override { return nullptr; }
};

class RoomActionsTest : public RoomRequestsTest {
  protected:
    void SetUp() override {
        RoomRequestsTest::SetUp();
        // Registered after the base set-up. The guest test tells this page by its type, so the
        // maker has to return an ActionsLoginPage.
        Pages::registerPage("LoginViewViewController",
                            [] { return std::make_shared<ActionsLoginPage>(); });
    }
    void TearDown() override {
        // The sheet is reached through static calls, so one left showing would carry over into the
        // next test's showing().
        ShareSheet::resetForTesting();
        RoomRequestsTest::TearDown();
    }
    // Taps, waits for the replies and lets the animations finish, so the caller can check the end
    // state at once. A failed ASSERT here leaves only this helper; the test itself runs on.
    void tapAndSettle(const std::shared_ptr<Button>& b) {
        ASSERT_TRUE(ui().tap(b));
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        ui().settle();
    }
    size_t collectedRows() {
        auto rows = SaveRoom::readRooms();
        // No stored list and an empty one both count as 0.
        return rows ? rows->count() : 0;
    }
};

TEST_F(RoomActionsTest, GuestFollowGetsTheLoginPageAndSendsNothing) {
    open(row(0));
    // In the bottom bar likeButton is the follow button; the like is zanButton.
    tapAndSettle(room->bars().bottom()->likeButton);
    auto nav = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    // The login page comes wrapped in a navigation controller. Testing nav first keeps a missing
    // page a plain failure instead of a null access.
    ASSERT_TRUE(nav && std::dynamic_pointer_cast<ActionsLoginPage>(nav->topViewController()));
    EXPECT_EQ(sent("150075"), 0u);
}

TEST_F(RoomActionsTest, FollowTurnsOnlyOnAnAcceptedReply) {
    // Set before the room opens; without a user id the tap would lead to the login page, as in the
    // guest test.
    defaults().setObject(Value("7"), "UserId");
    open(row(0));
    auto follow = room->bars().bottom()->likeButton;
    ASSERT_FALSE(follow->isSelected());
    tapAndSettle(follow);
    EXPECT_EQ(sent("150075"), 1u);
    EXPECT_TRUE(follow->isSelected());
    tapAndSettle(follow);
    EXPECT_EQ(sent("150095"), 1u);
    EXPECT_FALSE(follow->isSelected());
    // A refused follow leaves the button as it was.
    svc.setCannedReply("150075", R"({"Code":1,"Message":"失败","Data":[]})");
    tapAndSettle(follow);
    // The count going from 1 to 2 shows that the request did go out, so the button stayed off
    // because of the reply's Code 1.
    EXPECT_EQ(sent("150075"), 2u);
    EXPECT_FALSE(follow->isSelected());
}

TEST_F(RoomActionsTest, CollectTwiceAddsThenRemovesTheRoomOnce) {
    open(row(0));  // a guest collects under the guest identity
    auto collect = room->bars().bottom()->storeUpBtn;
    tapAndSettle(collect);
    EXPECT_TRUE(collect->isSelected());
    EXPECT_EQ(collectedRows(), 1u);
    EXPECT_TRUE(SaveRoom::isSaveRoomID(Value("30001")));
    tapAndSettle(collect);
    EXPECT_FALSE(collect->isSelected());
    EXPECT_EQ(collectedRows(), 0u);
    const auto requests = svc.recorder().requests();
    EXPECT_NE(requests.back().json.find("900001"), std::string::npos);

    // Replies of [0], of no element, and a [1] for a room already kept locally.
    for (const char* data : {"[0]", "[]"}) {
        // The body becomes, for example, {"Code":0,"Data":[0]}. Code is 0 in both rounds, so only
        // the content of Data keeps the room from being collected.
        svc.setCannedReply("32232", std::string(R"({"Code":0,"Data":)") + data + "}");
        tapAndSettle(collect);
        EXPECT_FALSE(collect->isSelected()) << data;
        EXPECT_EQ(collectedRows(), 0u) << data;
    }
    // The room is put in the local list behind the button's back, leaving the button off. The [1]
    // must then turn the button on while the list stays at one row, not two.
    SaveRoom::saveRoomID(Value(30001), room->dicts());
    svc.setCannedReply("32232", R"({"Code":0,"Data":[1]})");
    tapAndSettle(collect);
    EXPECT_TRUE(collect->isSelected());
    EXPECT_EQ(collectedRows(), 1u);
}

TEST_F(RoomActionsTest, ShareTextFollowsTheRoomStatus) {
    open(row(0));
    tapAndSettle(room->bars().bottom()->shareButton);
    auto shown = ShareSheet::showing();
    ASSERT_TRUE(shown);
    EXPECT_EQ(
        shown->content,
        std::string("我在观看“视频直播”，视频、互动、交友、看盘，透析市场的秘密，研判投资的意义，"
                    "众多精彩尽在这里（APP下载链接：") +
            FL_APP_DOWNLOAD_URL + "）");
    EXPECT_EQ(shown->url, FL_APP_DOWNLOAD_URL);
    EXPECT_EQ(shown->title, "朔衡直播");

    auto announced = row(0);
    // Status 3 switches from the "watching" text to the announcement, which names the analyst, the
    // title and the start time.
    announced->setObject(Value(3), "LiveStatus");
    announced->setObject(Value(1765900000), "StartTime");
    const std::string text = LookLineNewViewController::shareText(*announced);
    // rfind with position 0 finds a match only at the start, so this is a starts-with test; the
    // start time that follows is left unchecked.
    EXPECT_EQ(text.rfind("@金牛老李 的【黄金早盘直播】的直播解盘在", 0), 0u) << text;
    EXPECT_NE(text.find("分开始，很不错的分析师"), std::string::npos);
    // Null values of the row are no text.
    announced->setObject(Value::null(), "AnalystNickName");
    announced->setObject(Value::null(), "Title");
    const std::string withNulls = LookLineNewViewController::shareText(*announced);
    EXPECT_EQ(withNulls.rfind("@ 的【】的直播解盘在", 0), 0u) << withNulls;

    // A cancelled share puts the room's view back at the origin.
    room->view()->setFrame({0, -100, 568, 320});
    ShareSheet::deliverResult(ShareState::Cancel);
    ui().settle();
    // The view was moved up by 100 just before, so y is 0 again only if the cancel handler reset
    // the frame.
    EXPECT_EQ(room->view()->frame(), (Rect{0, 0, 568, 320}));
}

TEST_F(RoomActionsTest, TheShareCountFollowsASuccessfulShareOnly) {
    open(row(0));
    auto share = room->bars().bottom()->shareButton;
    // The room's statistics on entering bring the service's count.
    ASSERT_TRUE(loop().runUntil([&] { return share->titleForState(ControlStateNormal) == " 0"; }));
    const std::string before = " 0";
    // The steps run in one room and build on each other: failing and cancelling leave " 0", then
    // two successes give " 1" and " 2".
    struct Step {
        ShareState result;
        const char* title;  // after it; null: unchanged
    } steps[] = {{ShareState::Fail, nullptr},
                 {ShareState::Cancel, nullptr},
                 {ShareState::Success, " 1"},
                 {ShareState::Success, " 2"}};
    for (const Step& step : steps) {
        tapAndSettle(share);
        ASSERT_TRUE(ShareSheet::showing());
        ShareSheet::deliverResult(step.result);
        ui().settle();
        EXPECT_EQ(share->titleForState(ControlStateNormal), step.title ? step.title : before);
        if (step.title) {
            // Looks the text up among the bar's views too, so that a title which is set but not
            // shown fails.
            EXPECT_TRUE(ui().within(room->bars().bottom()).exists(step.title));
        }
    }
    // The room's statistics count on from the service's figure.
    share->setTitle(" 4");
    tapAndSettle(share);
    ShareSheet::deliverResult(ShareState::Success);
    // The new figure comes from the title on the button: " 4" gives " 5", where a count kept since
    // the room opened would give " 3". It is checked without settling, so the title has to change
    // while the result is delivered.
    EXPECT_EQ(share->titleForState(ControlStateNormal), " 5");
}

TEST_F(RoomTest, TwoTapsOnTheStageSlideTheBarsAwayAndBack) {
    open(row(0));
    // The first slide calls the screen's action directly, the second goes through a real tap on
    // the button.
    room->hiddenButtonAction(*room->bars().stageButton());
    ui().advance(0.5);
    // The 44 high top bar ends exactly at the upper edge, from -44 to 0, and the bottom bar starts
    // at 320, the room's height. Only y changes.
    EXPECT_EQ(room->bars().top()->frame(), (Rect{45, -44, 523, 44}));
    EXPECT_EQ(room->bars().bottom()->frame(), (Rect{45, 320, 523, 44}));
    ASSERT_TRUE(ui().tap(room->bars().stageButton()));
    ui().advance(0.5);
    EXPECT_EQ(room->bars().top()->frame(), (Rect{45, 20, 523, 44}));
    EXPECT_EQ(room->bars().bottom()->frame(), (Rect{45, 216, 523, 44}));
}

TEST_F(RoomTest, UserLikesOnceThenSeesTheToast) {
    defaults().setObject(Value("1001"), "UserId");
    defaults().setObject(Value("老王"), "NickName");
    open(row(0));
    ASSERT_TRUE(ui().tap(room->bars().bottom()->zanButton));
    EXPECT_TRUE(room->bars().bottom()->zanButton->isSelected());
    // Button and label are checked before the command is waited for, so the like shows without any
    // reply.
    EXPECT_EQ(room->bars().bottom()->zanLabel->text(), "1");
    waitForCommand(1, 16, 1);
    auto like = Json::parse(roomBodies(1, 16)[0]).value().asDict();
    EXPECT_EQ(like->objectForKey("SendCommand"), Value(16));
    EXPECT_TRUE(like->objectForKey("SendCommand").isInteger());
    EXPECT_TRUE(like->objectForKey("RoomNumber").isString());
    const std::string json = like->stringForKey("Json");
    // The Json field is a string with single quotes inside, so it is compared as text. The
    // comparison stops at opttime, whose value differs from run to run.
    EXPECT_EQ(json.rfind("{'opttype':'1','operatorId':'1001','opttime':'", 0), 0u) << json;
    ASSERT_TRUE(ui().tap(room->bars().bottom()->zanButton));
    EXPECT_TRUE(ui().exists("您已经点过赞了..."));
    EXPECT_EQ(room->bars().bottom()->zanLabel->text(), "1");
    // Lets a wrongly sent second like reach the recorder before the count is taken.
    loop().runUntilIdle();
    EXPECT_EQ(roomBodies(1, 16).size(), 1u);
}

}  // namespace
