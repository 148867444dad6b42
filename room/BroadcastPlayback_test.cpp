// A video room plays the stand-in's stream (a test pattern with a 440 Hz tone) through the
// media player: pictures reach the carrier view, the tone reaches the audio output, the
// stream stays live past the clip's length, a stream that ends or cannot be opened says so
// on the stage, and entering the room again plays again. Every wait is for the event the
// test asserts on (the stream runs in real time on the stand-in's threads).
#include <cmath>

#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/ui/LinkStateBanner.h"
#include "platform/ui/ImageView.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

constexpr auto kStreamWait = std::chrono::seconds(90);

// Zero crossings per second of a mono 16-bit signal.
double crossingsPerSecond(const std::vector<int16_t>& pcm, int rate) {
    size_t n = 0;
    for (size_t i = 1; i < pcm.size(); ++i) n += (pcm[i - 1] < 0) != (pcm[i] < 0);
    return double(n) * rate / double(pcm.size());
}

class BroadcastTest : public RoomTest {
  protected:
    std::shared_ptr<MediaPlayer> player = MediaPlayer::sharedInstance();

    std::string streamBase(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(svc.ports().http) + path;
    }
    bool waitFor(const std::function<bool()>& done) { return loop().runUntil(done, kStreamWait); }
    // The room leaves through its leave confirmation.
    void leave() {
        room->exitRoom();
        loop().runUntilIdle();
    }
};

TEST_F(BroadcastTest, VideoRoomShowsDecodedPicturesAndPlaysTheTone) {
    MediaPlayer::setRealTimeForTesting(false);
    MediaPlayer::setCaptureAudioForTesting(true);
    open(row(1), "50002");
    EXPECT_EQ(player->dataSource(), streamBase("/live/50002"));
    // Until the stream is prepared the loading layer shows (on a fast machine it may be
    // prepared already).
    if (!player->isPrepared()) {
        EXPECT_FALSE(room->stage().loadingLayer()->isHidden());
    }
    // Prepared: started, the loading and picture layers go.
    ASSERT_TRUE(waitFor([&] { return player->isPrepared(); }));
    EXPECT_TRUE(room->stage().loadingLayer()->isHidden());
    EXPECT_TRUE(room->stage().pictureLayer()->isHidden());
    EXPECT_TRUE(room->stage().notice()->isHidden());
    // 2.5 s of the stream: pictures at 10 a second and the tone.
    ASSERT_TRUE(waitFor([&] {
        return player->framesDecoded() >= 25 && player->audioSamplesDecoded() >= 22050u * 5 / 2;
    }));
    EXPECT_GE(player->framesShown(), 1u);
    EXPECT_EQ(player->videoView()->superview(), room->stage().carrier());
    // The output drains its queue on its own thread: what was decoded gets played.
    const uint64_t decoded = player->audioSamplesDecoded();
    ASSERT_TRUE(waitFor([&] { return audioOutputTotals().playedSamples >= decoded; }));
    const auto played = player->capturedAudio();
    ASSERT_GE(played.size(), 22050u * 2);
    const std::vector<int16_t> middle(played.begin() + 22050 / 2, played.begin() + 22050 * 2);
    EXPECT_NEAR(crossingsPerSecond(middle, 22050), 880.0, 20.0);
}

TEST_F(BroadcastTest, TheStreamStaysLivePastTheClipsLength) {
    MediaPlayer::setRealTimeForTesting(false);
    open(row(1), "50002");
    // The clip is 3 s (30 pictures): a live broadcast goes on into its next round.
    ASSERT_TRUE(waitFor(
        [&] { return player->framesDecoded() >= 45 || !room->stage().notice()->isHidden(); }));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->dataSource(), streamBase("/live/50002"));
    EXPECT_TRUE(room->stage().notice()->isHidden());
}

TEST_F(BroadcastTest, VideoPictureIsTheTestPattern) {
    MediaPlayer::setRealTimeForTesting(false);
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; }));
    auto frame = player->lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size().width, 160);
    EXPECT_EQ(frame->size().height, 120);
    EXPECT_EQ(room->stage().carrier()->subviews().back(), player->videoView());
    EXPECT_EQ(player->videoView()->image(), frame);
}

TEST_F(BroadcastTest, AStreamThatEndsResetsThePlayerAndSaysSo) {
    MediaPlayer::setRealTimeForTesting(false);
    LookLineNewViewController::setVideoBaseURL(streamBase("/clip/"));
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->isPrepared(); }));
    ASSERT_TRUE(waitFor([&] { return !room->stage().notice()->isHidden(); }));
    EXPECT_EQ(room->stage().notice()->text(), LookLineNewViewController::kStreamEndedText);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->dataSource(), "");
    EXPECT_GE(player->framesDecoded(), 25u);  // the clip was played through
    EXPECT_TRUE(room->stage().loadingLayer()->isHidden());
}

TEST_F(BroadcastTest, AStreamThatCannotBeOpenedSaysSoAndEnteringAgainPlays) {
    LookLineNewViewController::setVideoBaseURL(streamBase("/nothing/"));
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return !player->isPreparing(); }));
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->framesShown(), 0u);
    EXPECT_FALSE(room->stage().notice()->isHidden());
    EXPECT_EQ(room->stage().notice()->text(), LookLineNewViewController::kStreamUnavailableText);
    EXPECT_TRUE(room->stage().loadingLayer()->isHidden());
    auto shown = ui().find(LookLineNewViewController::kStreamUnavailableText);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisibleOnScreen());

    // The stream is back: entering the room again plays it.
    leave();
    LookLineNewViewController::setVideoBaseURL(streamBase("/live/"));
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; }));
    EXPECT_TRUE(room->stage().notice()->isHidden());
    EXPECT_EQ(player->videoView()->superview(), room->stage().carrier());
}

TEST_F(BroadcastTest, EnteringAVideoRoomAgainPlaysAgain) {
    MediaPlayer::setRealTimeForTesting(false);
    for (int visit = 0; visit < 3; ++visit) {
        open(row(1), "50002");
        ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; })) << "visit " << visit;
        EXPECT_EQ(player->videoView()->superview(), room->stage().carrier()) << "visit " << visit;
        EXPECT_TRUE(player->videoView()->isVisibleOnScreen()) << "visit " << visit;
        EXPECT_TRUE(room->stage().loadingLayer()->isHidden());
        leave();
        EXPECT_FALSE(player->isPrepared());
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

// The stand-in goes away for a few seconds and comes back on the same ports: the stream breaks
// off with the links, and once the main link is back the stage plays again by itself. After
// the broadcast's end push, or once the room is left, a link that comes back opens nothing.
class NetworkDropTest : public BroadcastTest {
  protected:
    service::Service::Options sameOptions() const {
        return {.httpPort = svc.ports().http,
                .mainPort = svc.ports().main,
                .secondPort = svc.ports().second,
                .audioPort = svc.ports().audio};
    }
    static bool linkUp() { return CommonObject::linkState() == CommonObject::LinkState::Connected; }
    // The stand-in stops; the stream breaks off and the link waits to reconnect.
    void drop() {
        options = sameOptions();
        svc.stop();
        ASSERT_TRUE(waitFor(
            [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
        ASSERT_TRUE(waitFor([&] { return !player->isPlaying() && !player->isPreparing(); }));
    }
    // The stand-in is back; virtual time runs while the link only waits for its next attempt.
    void comeBack() {
        ASSERT_TRUE(svc.start(options).ok());
        for (int step = 0; step < 600 && !linkUp(); ++step) {
            scope.loop().advance(std::chrono::milliseconds(100));
            (void)loop().runUntil([] { return linkUp(); }, std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(linkUp());
        loop().runUntilIdle();
    }
    service::Service::Options options;
};

TEST_F(NetworkDropTest, TheStagePlaysAgainWhenTheLinkIsBack) {
    MediaPlayer::setRealTimeForTesting(false);
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; }));
    drop();
    EXPECT_FALSE(room->stage().notice()->isHidden());
    EXPECT_TRUE(room->stage().isWaitingForLink());
    // The reconnect notice shows under the top bar: its back button and title stay readable.
    ui().advance(0.1);
    auto banner = ui().find(LinkStateBanner::kText);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisibleOnScreen());
    const auto& top = room->bars().top();
    for (const std::shared_ptr<View>& v :
         {std::static_pointer_cast<View>(top->backBtn),
          std::static_pointer_cast<View>(top->playNowUserName), std::shared_ptr<View>(top)})
        EXPECT_FALSE(banner->frameInWindow().intersects(v->frameInWindow()))
            << banner->frameInWindow().y() << " " << v->frameInWindow().maxY();
    comeBack();
    EXPECT_EQ(player->dataSource(), streamBase("/live/50002"));
    // Counted afresh since the stream was given again.
    ASSERT_TRUE(waitFor([&] { return player->isPlaying() && player->framesShown() > 0; }));
    EXPECT_TRUE(room->stage().notice()->isHidden());
    EXPECT_TRUE(room->stage().loadingLayer()->isHidden());
    EXPECT_FALSE(room->stage().isWaitingForLink());
    EXPECT_EQ(player->videoView()->superview(), room->stage().carrier());
}

TEST_F(NetworkDropTest, AnEndedBroadcastOrALeftRoomStaysClosed) {
    MediaPlayer::setRealTimeForTesting(false);
    for (const bool leave : {false, true}) {
        open(row(1), "50002");
        ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; }));
        drop();
        if (leave) {
            room->exitRoom();
            loop().runUntilIdle();
        } else {
            // The end push, as the room's links deliver it.
            NotificationCenter::defaultCenter().postNotificationName(
                "PLAYCOLOSE",
                Value(Dictionary::make({{"SendKind", Value(1)},
                                        {"RoomNumber", Value(50002)},
                                        {"Json", Value("{\"active\":12,\"mode\":1}")}})));
        }
        EXPECT_FALSE(room->stage().isWaitingForLink()) << leave;
        comeBack();
        EXPECT_EQ(player->dataSource(), "") << leave;
        EXPECT_FALSE(player->isPreparing()) << leave;
        if (!leave) room->exitRoom();
        loop().runUntilIdle();
    }
}

TEST_F(BroadcastTest, TheStreamAddressFollowsTheEndpointWhenNoBaseIsSet) {
    // An endpoint on any host and port; the build setting is empty in a default build.
    struct Case {
        const char* endpoint;
        const char* base;
    } cases[] = {
        {"http://127.0.0.1:18080/req.aspx", "http://127.0.0.1:18080/live/"},
        {"https://api.example.com/svc/req.aspx?x=1", "https://api.example.com/live/"},
        {"http://10.0.0.7:9000", "http://10.0.0.7:9000/live/"},
        {"not a url", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookLineNewViewController::videoBaseOfEndpoint(c.endpoint), c.base) << c.endpoint;

    if (std::string(FL_VIDEO_BASE_URL).empty()) {
        LookLineNewViewController::setVideoBaseURL("");
        RequestManage::setEndpointURL(svc.endpoint());
        open(row(1), "50002");
        EXPECT_EQ(player->dataSource(), streamBase("/live/50002"));
        ASSERT_TRUE(waitFor([&] { return player->framesShown() > 0; }));
    }
}

TEST_F(BroadcastTest, BecomingInactivePausesAndHidesTheVideoAndTheForegroundLeaves) {
    Application::shared().launch();
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    Application::shared().resignActive();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isVideoShown());
    EXPECT_TRUE(player->videoView()->isHidden());
    NotificationCenter::defaultCenter().postNotificationName("ExitVedioRoom");
    waitForCommand(1, 5, 1);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(BroadcastTest, AfterTheRoomWasFirstCoveredBecomingInactiveNoLongerPauses) {
    Application::shared().launch();
    open(row(1), "50002");
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    auto cover = std::make_shared<ViewController>();
    room->presentViewController(cover, false);
    cover->dismissViewController(false);
    loop().runUntilIdle();
    Application::shared().resignActive();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->isVideoShown());
}

}  // namespace
