// A video room plays the stand-in's stream (a test pattern with a 440 Hz tone) through the
// media player: pictures reach the carrier view, the tone reaches the audio output, and the
// end of the stream resets the player.
#include <cmath>

#include "platform/ui/ImageView.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

// Zero crossings per second of a mono 16-bit signal.
double crossingsPerSecond(const std::vector<int16_t>& pcm, int rate) {
    size_t n = 0;
    for (size_t i = 1; i < pcm.size(); ++i) n += (pcm[i - 1] < 0) != (pcm[i] < 0);
    return double(n) * rate / double(pcm.size());
}

TEST_F(RoomTest, VideoRoomShowsDecodedPicturesAndPlaysTheTone) {
    MediaPlayer::setRealTimeForTesting(false);
    MediaPlayer::setCaptureAudioForTesting(true);
    auto player = MediaPlayer::sharedInstance();
    open(row(1), "50002");
    EXPECT_EQ(player->dataSource(),
              "http://127.0.0.1:" + std::to_string(svc.ports().http) + "/live/50002");
    // Until the stream is prepared the loading layer shows (on a fast machine it may be
    // prepared already).
    if (!player->isPrepared()) {
        EXPECT_FALSE(room->topHDImgView->isHidden());
    }
    // Prepared: started, the loading and picture layers go.
    ASSERT_TRUE(loop().runUntil([&] { return player->isPrepared(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(room->topHDImgView->isHidden());
    EXPECT_TRUE(room->topImgView->isHidden());
    // Played to the end: the room resets the player.
    ASSERT_TRUE(loop().runUntil([&] { return !player->isPrepared(); }, std::chrono::seconds(60)));
    EXPECT_EQ(player->dataSource(), "");
    EXPECT_GE(player->framesDecoded(), 25u);  // 3 s at 10 frames a second
    EXPECT_GE(player->framesShown(), 1u);
    EXPECT_EQ(player->videoView()->superview(), room->vPlayer);

    // The tone: about 3 s of 22050 Hz samples crossing zero 880 times a second.
    EXPECT_GE(player->audioSamplesDecoded(), 22050u * 5 / 2);
    // The output drains its queue on its own thread: every decoded sample is played.
    EXPECT_TRUE(loop().runUntil(
        [&] { return audioOutputTotals().playedSamples >= player->audioSamplesDecoded(); },
        std::chrono::seconds(30)));
    const auto played = player->capturedAudio();
    ASSERT_GE(played.size(), 22050u * 2);
    const std::vector<int16_t> middle(played.begin() + 22050 / 2, played.begin() + 22050 * 2);
    EXPECT_NEAR(crossingsPerSecond(middle, 22050), 880.0, 20.0);
}

TEST_F(RoomTest, VideoPictureIsTheTestPattern) {
    // At the stream's own pace: the short clip cannot end (and the room reset the player) in
    // the turn that shows its first picture.
    MediaPlayer::setRealTimeForTesting(true);
    auto player = MediaPlayer::sharedInstance();
    open(row(1), "50002");
    ASSERT_TRUE(
        loop().runUntil([&] { return player->framesShown() > 0; }, std::chrono::seconds(60)));
    auto frame = player->lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size().width, 160);
    EXPECT_EQ(frame->size().height, 120);
    EXPECT_EQ(room->vPlayer->subviews().back(), player->videoView());
    EXPECT_EQ(player->videoView()->image(), frame);
}

TEST_F(RoomTest, BecomingInactivePausesAndHidesTheVideoAndTheForegroundLeaves) {
    auto player = MediaPlayer::sharedInstance();
    Application::shared().launch();
    open(row(1), "50002");
    ASSERT_TRUE(loop().runUntil([&] { return player->isPlaying(); }, std::chrono::seconds(60)));
    Application::shared().resignActive();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isVideoShown());
    EXPECT_TRUE(player->videoView()->isHidden());
    NotificationCenter::defaultCenter().postNotificationName("ExitVedioRoom");
    waitForCommand(1, 5, 1);
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(RoomTest, AfterTheRoomWasFirstCoveredBecomingInactiveNoLongerPauses) {
    auto player = MediaPlayer::sharedInstance();
    Application::shared().launch();
    open(row(1), "50002");
    ASSERT_TRUE(loop().runUntil([&] { return player->isPlaying(); }, std::chrono::seconds(60)));
    auto cover = std::make_shared<ViewController>();
    room->presentViewController(cover, false);
    cover->dismissViewController(false);
    loop().runUntilIdle();
    Application::shared().resignActive();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->isVideoShown());
}

TEST_F(RoomTest, StreamThatCannotBeOpenedKeepsTheLoadingLayer) {
    LookLineNewViewController::setVideoBaseURL(
        "http://127.0.0.1:" + std::to_string(svc.ports().http) + "/nothing/");
    auto player = MediaPlayer::sharedInstance();
    open(row(1), "50002");
    ASSERT_TRUE(loop().runUntil([&] { return !player->isPreparing(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->framesShown(), 0u);
    EXPECT_FALSE(room->topHDImgView->isHidden());
    EXPECT_FALSE(room->topImgView->isHidden());
}

}  // namespace
