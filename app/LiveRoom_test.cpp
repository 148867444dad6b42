// The live room inside the launched application: opened from the live-rooms tab, it enters
// over the main link; a stay in the background makes it leave once the app is back.
#include "app/AppTestFixture.h"
#include "core/ui/Pages.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "platform/kits/MediaPlayer.h"
#include "room/LookLineNewViewController.h"

namespace {

class LiveRoomAppTest : public AppTest {
  protected:
    // The room bodies of one command the stand-in received.
    size_t commands(int kind, int command) {
        size_t n = 0;
        for (const auto& p : svc.recorder().packets(service::Link::kMain)) {
            if (p.packet.type != 10005) continue;
            auto body = platform::Json::parse(p.packet.body);
            if (!body) continue;
            auto d = body.value().asDict();
            n += d->intForKey("SendKind") == kind && d->intForKey("SendCommand") == command;
        }
        return n;
    }
    void TearDown() override {
        platform::MediaPlayer::sharedInstance()->unSetupPlayer();
        AppTest::TearDown();
    }
};

TEST_F(LiveRoomAppTest, BackgroundAndForegroundLeaveTheOpenRoom) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    waitForReplies();
    ASSERT_TRUE(loop().runUntil([] { return CommonObject::connected(); }));
    // The room the list makes, kept to look at.
    std::shared_ptr<LookLineNewViewController> room;
    Pages::registerPage("LookLineNewViewController", [&room] {
        room = std::make_shared<LookLineNewViewController>();
        return room;
    });
    for (int i = 0; i < 3; ++i) {
        app->window()->layoutIfNeeded();
        waitForReplies();
    }
    ASSERT_TRUE(ui().tap("原油"));
    for (int i = 0; i < 3; ++i) {
        app->window()->layoutIfNeeded();
        waitForReplies();
    }
    ASSERT_TRUE(ui().tap("原油早盘播报"));
    settle();
    ASSERT_TRUE(room);
    ASSERT_TRUE(room->isVisible());
    ASSERT_TRUE(loop().runUntil([&] { return commands(1, 3) == 1; }));
    EXPECT_TRUE(app->isAppearVedioRoom);
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    auto link = room->stage().liveAudio();

    platform::Application::shared().enterBackground();
    EXPECT_FALSE(CommonObject::connected());
    platform::Application::shared().enterForeground();
    ASSERT_TRUE(loop().runUntil([&] { return commands(1, 5) == 1; }));
    settle();
    EXPECT_FALSE(room->isVisible());
    EXPECT_EQ(room->presentingViewController(), nullptr);
    EXPECT_FALSE(app->isAppearVedioRoom);
    EXPECT_FALSE(room->stage().liveAudio());
    EXPECT_FALSE(link->isPlaying());
}

}  // namespace
