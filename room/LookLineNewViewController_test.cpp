// The live room screen against the service stand-in: set-up, the enter and leave commands,
// observing only while on screen, the login page over the room and the watch mode.
#include "BuildSettings.h"
#include "core/ui/LoginPage.h"
#include "market/views/KlineFsView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

const std::string kScreenDomain = FL_ROOM_DOMAIN;

// Stands for the login page: records its delegate; its "返回" button dismisses it and then
// tells the delegate, as the login page does.
class TestLoginPage : public ViewController, public LoginPage {
  public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        auto close = std::make_shared<Button>(Rect{100, 120, 120, 40});
        close->setTitle("关闭登录");
        close->addAction(
            ControlEventTouchUpInside,
            [this](Control&) {
                auto delegate = delegete_;
                navigationController()->dismissViewController(false, [delegate] {
                    if (auto d = delegate.lock()) d->intoPlayNow();
                });
            },
            this);
        view()->addSubview(close);
    }
    void setDelegete(std::weak_ptr<LoginPageDelegate> d) override { delegete_ = std::move(d); }
    std::shared_ptr<LoginPageDelegate> delegete() const override { return delegete_.lock(); }

  private:
    std::weak_ptr<LoginPageDelegate> delegete_;
};

TEST_F(RoomTest, GuestEntersWithTheExactCompactCommandAndTheAnswerOpensLiveAudio) {
    open(row(0));
    EXPECT_EQ(roomBodies(1, 3)[0],
              R"({"MsgId":"0","SendKind":"1","SendCommand":"3","RoomNumber":"50001","Domain":")" +
                  kScreenDomain +
                  R"(","Json":"{'identity':'3','account':'900001','nickname':'游客900001'}"})");
    // The stand-in answers with 1/4 ("entryroom"): the room's live audio opens.
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    EXPECT_TRUE(room->stage().liveAudio()->isPlaying());
    // The broadcast is heard: the live audio reaches the audio output.
    ASSERT_TRUE(
        loop().runUntil([] { return platform::audioOutputTotals().playedSamples > 16000; }));
    // Landscape, awake, and the layout of the screen.
    EXPECT_EQ(room->view()->frame().width(), 568);
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    EXPECT_EQ(room->u(), 45);
    // The bars lie over the stage beside the left bar, the bottom one above the tickers.
    EXPECT_EQ(room->bars().top()->frame(), (Rect{45, 20, 523, 44}));
    EXPECT_EQ(room->bars().bottom()->frame(), (Rect{45, 216, 523, 44}));
    EXPECT_EQ(room->stage().pictureLayer()->frame(), (Rect{45, 20, 523, 240}));
    EXPECT_EQ(room->bars().stageButton()->frame(), (Rect{45, 0, 568, 320}));
    EXPECT_EQ(room->bars().top()->playNowUserName->text(), "黄金早盘直播");
    // The row's count, then the statistics answer to the enter command, which counts the guest.
    EXPECT_TRUE(
        loop().runUntil([&] { return room->bars().bottom()->listenPersonCount->text() == "357"; }));
    EXPECT_EQ(room->bars().bottom()->zanLabel->text(), "0");
    EXPECT_EQ(room->anayId, "2001");
}

TEST_F(RoomTest, WatchButtonFollowsStareIsOpenAndLiveItems) {
    struct Case {
        int stare;
        const char* items;
        bool enabled;
    } cases[] = {{1, "PMAU,PMAG", true},
                 {1, "PMAG", true},
                 {0, "PMAU,PMAG", false},
                 {2, "PMAU", false},
                 {1, "", false}};
    for (const auto& c : cases) {
        open(row(0, c.stare, c.items));
        EXPECT_EQ(room->market().modeButton()->isEnabled(), c.enabled) << c.stare << " " << c.items;
        EXPECT_EQ(room->market().klineFsView() != nullptr, c.enabled) << c.stare << " " << c.items;
        if (room->market().klineFsView()) {
            EXPECT_EQ(room->market().klineFsView()->kindName, std::string(c.items).substr(0, 4));
            EXPECT_TRUE(room->market().klineFsView()->isHidden());
        }
        room->exitRoom();
        loop().runUntilIdle();
        room->deleteVoice();
    }
}

TEST_F(RoomTest, WatchModeShortensTheStageButtonAndEmptiesCachedBars) {
    // Every bar reply reaches every chart of the room: count them.
    int replies = 0;
    auto owner = std::make_shared<int>(0);
    NotificationCenter::defaultCenter().addObserver(owner, "KlineDraw",
                                                    [&](const Notification&) { ++replies; });
    open(row(0, 1, "PMAU,PMAG"));
    auto button = room->market().modeButton();
    ASSERT_TRUE(ui().tap(button));
    EXPECT_TRUE(room->market().isShowLookingAt());
    EXPECT_FALSE(room->market().klineFsView()->isHidden());
    // The watch panel lies below the top bar and over the bottom bar; its chart buttons stay
    // within reach.
    EXPECT_EQ(room->market().klineFsView()->frame(), (Rect{45, 64, 523, 196}));
    EXPECT_EQ(room->bars().stageButton()->frame(), (Rect{45, 0, 568, 220}));
    auto& subs = room->view()->subviews();
    auto at = [&](const View* v) {
        return std::find_if(subs.begin(), subs.end(), [v](auto& s) { return s.get() == v; });
    };
    EXPECT_GT(at(room->market().klineFsView().get()), at(room->bars().bottom().get()));
    EXPECT_EQ(button->currentTitle(), "直播模式");
    // The room's own bars and those watch mode asked for have come before it is left.
    ASSERT_TRUE(loop().runUntil([&] { return replies == 2; }));
    ASSERT_GT(room->market().d()->KLineLoaclSaveArray->count(), 0u);
    ASSERT_TRUE(ui().tap(button));
    EXPECT_FALSE(room->market().isShowLookingAt());
    EXPECT_TRUE(room->market().klineFsView()->isHidden());
    EXPECT_EQ(room->bars().stageButton()->frame(), (Rect{45, 0, 568, 320}));
    EXPECT_EQ(room->market().d()->KLineLoaclSaveArray->count(), 0u);
    NotificationCenter::defaultCenter().removeObserver(owner);
}

TEST_F(RoomTest, PushesAreHandledOnlyWhileTheRoomIsOnScreen) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    room->deleteVoice();
    auto cover = std::make_shared<ViewController>();
    room->presentViewController(cover, false);
    loop().runUntilIdle();
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    push("entryroom");
    EXPECT_FALSE(room->stage().liveAudio());
    cover->dismissViewController(false);
    loop().runUntilIdle();
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    push("entryroom");
    EXPECT_TRUE(room->stage().liveAudio());
}

TEST_F(RoomTest, LeavingSendsTheLeaveCommandClosesAudioAndDismisses) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    auto link = room->stage().liveAudio();
    ASSERT_TRUE(ui().tap(room->bars().top()->backBtn));
    ASSERT_TRUE(ui().exists("确认退出直播间么？"));
    ASSERT_TRUE(ui().tap("确定"));
    waitForCommand(1, 5, 1);
    EXPECT_EQ(roomBodies(1, 5)[0],
              R"({"MsgId":"0","SendKind":"1","SendCommand":"5","RoomNumber":"50001","Domain":")" +
                  kScreenDomain +
                  R"(","Json":"{'account':'900001','nickname':'游客900001','identity':'3'}"})");
    EXPECT_FALSE(room->stage().liveAudio());
    EXPECT_FALSE(link->isPlaying());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(room->stage().carrier()->superview());
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
    // Cancelling the confirmation stays in the room.
    open(row(0));
    ASSERT_TRUE(ui().tap(room->bars().top()->backBtn));
    ASSERT_TRUE(ui().tap("取消"));
    EXPECT_EQ(root->presentedViewController(), room);
}

TEST_F(RoomTest, LeaveAfterTheBackgroundReachesTheServerOnceTheLinkIsBack) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    CommonObject::sharedInstance()->diconnectSocket();
    loop().runUntilIdle();
    // The application delegate posts this on return to the foreground.
    NotificationCenter::defaultCenter().postNotificationName("ExitVedioRoom");
    waitForCommand(1, 5, 1);
    EXPECT_FALSE(room->stage().liveAudio());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(RoomTest, GuestLikePresentsTheLoginPageAndEntersAgainWhenItCloses) {
    Pages::registerPage("LoginViewViewController",
                        [] { return std::make_shared<TestLoginPage>(); });
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    ASSERT_TRUE(ui().tap(room->bars().bottom()->zanButton));
    ui().advance(0.5);
    ASSERT_TRUE(ui().exists("关闭登录"));
    EXPECT_FALSE(scope.window().isLandscape());  // the login page is portrait
    EXPECT_FALSE(room->bars().bottom()->zanButton->isSelected());
    // Covered: the room's pushes are not handled.
    room->deleteVoice();
    push("entryroom");
    EXPECT_FALSE(room->stage().liveAudio());
    // A login meanwhile: the room enters again as the user.
    defaults().setObject(Value("1001"), "UserId");
    defaults().setObject(Value("老王"), "NickName");
    ASSERT_TRUE(ui().tap("关闭登录"));
    waitForCommand(1, 3, 2);
    EXPECT_EQ(roomBodies(1, 3)[1],
              R"({"MsgId":"0","SendKind":"1","SendCommand":"3","RoomNumber":"50001","Domain":")" +
                  kScreenDomain +
                  R"(","Json":"{'identity':'3','account':'1001','nickname':'老王'}"})");
    EXPECT_TRUE(roomBodies(1, 16).empty());
    EXPECT_TRUE(scope.window().isLandscape());
    EXPECT_EQ(room->view()->frame(), (Rect{0, 0, 568, 320}));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
}

}  // namespace
