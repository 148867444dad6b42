// The application object against the local service stand-in: the launch, push token and
// routing, background and foreground, the version check.
#include "app/AppDelegate.h"

#include <filesystem>
#include <fstream>

#include "app/AppTestFixture.h"
#include "core/net/CommonObject.h"
#include "core/pages/LeaderPageViewController.h"
#include "core/store/SaveRoom.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/PushNotifications.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/AlertView.h"

using platform::Application;
using platform::Value;

namespace {

// With nothing stored under "isFirstKey", integerForKey gives 0 and the launch takes the guide
// branch. The tab frame is built before that choice, so leaving the guide later only means
// swapping the window's root.
TEST_F(AppTest, FirstLaunchShowsTheGuideOverAReadyTabFrame) {
    launch();
    auto& a = Application::shared();
    EXPECT_EQ(a.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(a.statusBarStyle(), platform::StatusBarStyle::LightContent);
    EXPECT_TRUE(a.isRegisteredForRemoteNotifications());
    EXPECT_TRUE(platform::Analytics::started());
    // The vector comparison also fixes the order: initShare connects the microblog before the
    // messaging app.
    EXPECT_EQ(platform::ShareKit::connectors(), (std::vector<std::string>{"weibo", "wechat"}));
    ASSERT_TRUE(app->leaderPage);
    EXPECT_EQ(app->window()->rootViewController(), app->leaderPage);
    ASSERT_TRUE(app->rootTabBarController);
    EXPECT_EQ(app->rootTabBarController->viewControllers().size(), 5u);
    EXPECT_TRUE(app->_cacheBuff);
    EXPECT_EQ(app->_cacheBuff, CommonObject::receiveBuffer());  // the main link's own
    EXPECT_FALSE(app->isAppearVedioRoom);
    EXPECT_EQ(app->payType, 0);
    // No link is opened and nobody is logged in: no request goes out at launch.
    EXPECT_EQ(svc.recorder().requests().size(), 0u);
}

TEST_F(AppTest, LaterLaunchShowsTheTabFrame) {
    // Must be stored before launch(), which reads the key once while choosing the root page. Any
    // value other than 0 picks the tab frame, and then leaderPage is not created at all.
    defaults().setInteger(1, "isFirstKey");
    launch();
    EXPECT_FALSE(app->leaderPage);
    EXPECT_EQ(app->window()->rootViewController(), app->rootTabBarController);
}

TEST_F(AppTest, LaunchTakesTheEndpointAndLoadsFollowsForALoggedInUser) {
    defaults().setInteger(1, "isFirstKey");
    // The user id has to be in place before launch(), because the followed analysts are reloaded
    // inside it.
    defaults().setObject(Value("100001"), "UserId");
    launch();
    waitForReplies();
    // At launch (the live-rooms tab's start-up chain may ask again).
    EXPECT_GE(countOf("150060"), 1u);
}

TEST_F(AppTest, TokenIsStoredBareAndUploadedForALoggedInUser) {
    launch();
    // Brackets and spaces are dropped, leaving 24 hex digits. storeDeviceToken then calls
    // sendToken itself, which returns early here because "UserId" is still empty.
    app->storeDeviceToken("<0a1b2c3d 4e5f6071 8293a4b5>");
    EXPECT_EQ(defaults().stringForKey("DeviceToken"), "0a1b2c3d4e5f60718293a4b5");
    waitForReplies();
    EXPECT_EQ(countOf("170701"), 0u);  // nobody logged in

    defaults().setObject(Value("100001"), "UserId");
    // Storing the user id sends nothing by itself, so the upload has to be asked for again.
    app->sendToken();
    waitForReplies();
    auto p = paramsOf("170701");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->stringForKey("Id"), "0a1b2c3d4e5f60718293a4b5");
    EXPECT_EQ(p->stringForKey("UserId"), "100001");
    // Checked apart from the value because intValue also reads numbers held as text, as the unread
    // count "4" in the badge test shows.
    EXPECT_TRUE((*p)["Type"].isInteger());
    EXPECT_EQ((*p)["Type"].intValue(), 2);
}

TEST_F(AppTest, ConfiguredTokenIsDeliveredAtRegistration) {
    {
        // The file must exist before launch(), which is where registration happens. Its final
        // newline must not reach the stored token, and storeDeviceToken itself strips only
        // brackets and spaces.
        std::FILE* f = std::fopen((dataDir.path() + "/push-token").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("deadbeef00112233\n", f);
        std::fclose(f);
    }
    launch();
    loop().runUntilIdle();
    EXPECT_EQ(defaults().stringForKey("DeviceToken"), "deadbeef00112233");
}

// Builds {"aps":{"alert":{"type":n}}}, the nesting that didReceiveRemoteNotification looks through
// before it acts.
platform::Dict pushOfType(int type) {
    return platform::Dictionary::make(
        {{"aps", platform::Dictionary::make(
                     {{"alert", platform::Dictionary::make({{"type", Value(type)}})}})}});
}

TEST_F(AppTest, TappedLiveRoomPushOpensTheLiveTabOnlyWhenInactive) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto& tabs = *app->rootTabBarController;
    // Starts away from tab 0, since otherwise a push that was wrongly acted on would leave no
    // trace.
    tabs.selectedWithIndex(3);
    settle();
    ASSERT_EQ(tabs.selectedIndex(), 3);

    platform::PushNotifications::deliver(pushOfType(2), Application::State::Active);
    settle();
    EXPECT_EQ(tabs.selectedIndex(), 3);
    platform::PushNotifications::deliver(pushOfType(2), Application::State::Background);
    settle();
    EXPECT_EQ(tabs.selectedIndex(), 3);
    Application::shared().enterForeground();

    platform::PushNotifications::deliver(pushOfType(2), Application::State::Inactive);
    settle();
    EXPECT_EQ(tabs.selectedIndex(), 0);
    EXPECT_EQ(Application::shared().state(), Application::State::Active);
}

TEST_F(AppTest, TappedMessagePushOpensTheMessagesTabTwoSecondsLater) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto& tabs = *app->rootTabBarController;
    platform::PushNotifications::deliver(pushOfType(1), Application::State::Inactive);
    // The switch is scheduled 2 s ahead: at 1.9 s it must not have happened, at 2.1 s it must
    // have.
    ui().advance(1.9);
    EXPECT_EQ(tabs.selectedIndex(), 0);
    ui().advance(0.2);
    EXPECT_EQ(tabs.selectedIndex(), 3);
    // Already there: nothing changes.
    platform::PushNotifications::deliver(pushOfType(1), Application::State::Inactive);
    // Outlasts the 2 s delay, so the second showmessage has run and returned early on finding tab
    // 3 selected.
    ui().advance(2.5);
    EXPECT_EQ(tabs.selectedIndex(), 3);
}

TEST_F(AppTest, PushDroppedIntoTheInboxIsTappedOpen) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto& tabs = *app->rootTabBarController;
    tabs.selectedWithIndex(4);
    settle();
    const auto inbox = std::filesystem::path(dataDir.path()) / "push-inbox";
    std::filesystem::create_directories(inbox);
    std::ofstream(inbox / "a.json") << R"({"aps":{"alert":{"type":2}}})";
    // Lets the inbox watch started at launch pick up the file. The tab moves only for a push that
    // arrives with the application inactive, so a dropped file counts as a tapped notification.
    ui().advance(1.1);
    EXPECT_EQ(tabs.selectedIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(inbox / "a.json"));
}

TEST_F(AppTest, PushWithoutATypeOrOfAnotherTypeDoesNothing) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto& tabs = *app->rootTabBarController;
    tabs.selectedWithIndex(4);
    settle();
    // An alert that is plain text fails the isDict test. Type 7 passes that test and the "type"
    // key test, but matches neither branch.
    auto noAlert = platform::Dictionary::make(
        {{"aps", platform::Dictionary::make({{"alert", Value("text")}})}});
    for (const auto& payload : {noAlert, pushOfType(7)}) {
        platform::PushNotifications::deliver(payload, Application::State::Inactive);
        // Waits past the 2 s delay of the message push, so a switch scheduled by mistake would
        // show up here.
        ui().advance(2.5);
        EXPECT_EQ(tabs.selectedIndex(), 4);
    }
}

TEST_F(AppTest, BackgroundSetsTheBadgeToTheUnreadSum) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    // One count is a number and one is text. The badge adds intValue of each, 3 + 4 = 7.
    ASSERT_TRUE(SaveRoom::saveUnreadMsg(
        platform::Dictionary::make({{"room1", Value(3)}, {"room2", Value("4")}})));
    Application::shared().enterBackground();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 7);
}

TEST_F(AppTest, ForegroundLeavesAnOpenLiveRoom) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    int exits = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "ExitVedioRoom", [&](const platform::Notification&) { ++exits; });
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    EXPECT_EQ(exits, 0);
    // The first round trip ran with the flag down and posted nothing; with it up, returning to the
    // foreground posts exactly once.
    app->isAppearVedioRoom = true;
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    EXPECT_EQ(exits, 1);
    // The observer holds a reference to the local counter, and the default center outlives this
    // test, so it has to go before the counter does.
    platform::NotificationCenter::defaultCenter().removeObserver(id);
}

// One reply to the version check and what the user should then see. Only whether toast is empty
// matters, not its text. The tag is compared only when buttons are expected.
struct VersionCase {
    int kind;
    int newest;
    int nature;
    const char* toast;                 // expected toast, or ""
    std::vector<std::string> buttons;  // expected alert buttons, or none
    int tag;
};

class VersionCheckTest : public AppTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheckTest, ShowsWhatTheReplyCallsFor) {
    const VersionCase& c = GetParam();
    defaults().setInteger(1, "isFirstKey");
    launch();
    waitForReplies();  // the live-rooms tab's own start-up requests
    svc.setCannedReply("190322",
                       "{\"Code\":0,\"Data\":[{\"VersionDesNo\":" + std::to_string(c.newest) +
                           ",\"DownUrl\":\"http://dl.example/app\",\"Nature\":" +
                           std::to_string(c.nature) + ",\"Description\":\"新版本\"}]}");
    app->checkVision(c.kind);
    waitForReplies();
    auto p = paramsOf("190322");
    ASSERT_TRUE(p);
    // This text comes from FL_APP_VERSION, while the reply is compared with kVersionNumber. The
    // two must change together, and so must the 17 and 18 in the cases below.
    EXPECT_EQ(p->stringForKey("VersionDesNo"), "17");
    EXPECT_EQ(p->stringForKey("DeviceType"), "2");
    // Stored before the versions are compared, so it holds in the cases without an alert too.
    EXPECT_EQ(defaults().integerForKey("curLocalVision"), c.newest);
    EXPECT_EQ(ui().find("当前已经是最新版本") != nullptr, std::string(c.toast).size() > 0);
    auto alerts = platform::AlertView::visibleAlerts();
    if (c.buttons.empty()) {
        EXPECT_TRUE(alerts.empty());
        return;
    }
    ASSERT_EQ(alerts.size(), 1u);
    auto alert = alerts[0];
    EXPECT_EQ(alert->title(), "版本更新");
    EXPECT_EQ(alert->message(), "新版本");
    EXPECT_EQ(alert->tag(), c.tag);
    std::vector<std::string> titles;
    for (int i = 0; i < alert->numberOfButtons(); ++i)
        titles.push_back(alert->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.buttons);
    // The click handler goes by the button's title, not its index: the update button is at 0 in a
    // required alert and at 1 in an optional one.
    ASSERT_TRUE(ui().tap("立即更新"));
    settle();
    EXPECT_EQ(Application::shared().openedExternalURLs(),
              std::vector<std::string>{"http://dl.example/app"});
    // The silent check skips only on a stored 1, so this 2 does not turn it off.
    EXPECT_EQ(defaults().integerForKey("noTishUpdate"), 2);
}

// Version 17 is not above 17, so kind 1 gets the toast and kind 2 stays silent. For 18, nature 2
// leaves only the update button and tags the alert kind * 10 (10 or 20); nature 1 adds the "later"
// button and tags it with the plain kind.
INSTANTIATE_TEST_SUITE_P(Replies, VersionCheckTest,
                         ::testing::Values(VersionCase{1, 17, 1, "current", {}, 0},
                                           VersionCase{2, 17, 1, "", {}, 0},
                                           VersionCase{1, 18, 2, "", {"立即更新"}, 10},
                                           VersionCase{2, 18, 2, "", {"立即更新"}, 20},
                                           VersionCase{1, 18, 1, "", {"稍后再说", "立即更新"}, 1}));

TEST_F(AppTest, FailedVersionCheckShowsNothing) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    waitForReplies();
    // With no first entry in "Data" the reply handler returns before storing or showing anything,
    // and the failure handler is empty. Kind 1 is used because it is the kind that would otherwise
    // show a toast.
    svc.setCannedReply("190322", "{\"Code\":0,\"Data\":[]}");
    app->checkVision(1);
    waitForReplies();
    EXPECT_FALSE(ui().find("当前已经是最新版本"));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(AppTest, OpenedAddressesAreTakenAsPaymentResults) {
    launch();
    // The delegate returns true whatever the payment kit makes of the address, so this checks
    // acceptance, not a payment's outcome.
    EXPECT_TRUE(Application::shared().openURL("finlivepay://result?status=9000"));
}

TEST_F(AppTest, MicroblogShareOutcomeCountsOnlyBehindTheGate) {
    launch();
    int successes = 0;
    platform::Value object;
    platform::NotificationCenter::defaultCenter().addObserver("shareSinaSuccess",
                                                              [&](const platform::Notification& n) {
                                                                  ++successes;
                                                                  object = n.object;
                                                              });
    // status, gate -> toast shown, success posted
    struct Case {
        int status;
        bool gate;
        bool toast;
        int successes;
    };
    // The last number is a running total, so the order of the cases matters: only the final one,
    // status 0 with the gate open, raises it to 1.
    const Case cases[] = {
        {0, false, false, 0}, {-1, false, false, 0}, {-1, true, true, 0}, {0, true, false, 1}};
    for (const auto& c : cases) {
        app->isSinaShare = c.gate;
        // The delegate ignores requests, so this must change neither the toast nor the count.
        platform::ShareKit::deliverWeiboRequest();
        platform::ShareKit::deliverWeiboResponse(c.status);
        EXPECT_EQ(ui().exists("分享失败，请重试!"), c.toast) << c.status << c.gate;
        EXPECT_EQ(successes, c.successes) << c.status << c.gate;
        // The failure toast is asked for 2 s; waiting 2.5 s clears it so that it cannot be
        // mistaken for the next case's.
        ui().advance(2.5);
        EXPECT_FALSE(ui().exists("分享失败，请重试!"));
    }
    // The posted value points at the application object without owning it, so the addresses are
    // compared.
    EXPECT_EQ(object.object<platform::Application>().get(), &Application::shared());
}

}  // namespace
