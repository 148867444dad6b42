// The media player on FFmpeg against the stand-in's video streams (its live one, and the clip
// once as a stream that ends): callbacks on the main run loop, reset in the middle of a
// preparation, a stream that does not open, pause and start.
#include "platform/kits/MediaPlayer.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/TestLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "service/Service.h"

namespace platform {
namespace {

// Counts the player's callbacks, and by default starts playback from inside the prepared callback,
// so a test only has to prepare a stream to have it played through. A test that needs the state
// between prepared and playing clears startOnPrepared first.
struct Recorder : MediaPlayerDelegate {
    int prepared = 0, completed = 0, errors = 0;
    bool startOnPrepared = true;
    void mediaPlayerPrepared(MediaPlayer& p) override {
        ++prepared;
        if (startOnPrepared) p.start();
    }
    void mediaPlayerPlaybackComplete(MediaPlayer&) override { ++completed; }
    void mediaPlayerError(MediaPlayer&, int) override { ++errors; }
};

class MediaPlayerTest : public ::testing::Test {
  protected:
    TestLoop loop;
    service::Service svc;
    // A player of the test's own instead of the shared one, so that no source, count or view is
    // carried from one test to the next.
    std::shared_ptr<MediaPlayer> player = std::make_shared<MediaPlayer>();
    // The player takes its delegate as a weak pointer, so the fixture has to keep it alive for
    // callbacks to arrive.
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    std::shared_ptr<View> carrier = std::make_shared<View>(Rect{0, 0, 320, 240});
    AudioOutputConfig saved;

    void SetUp() override {
        // The default audio configuration and the real-time switch are static and outlive the
        // fixture, so both are changed here before anything plays and put back in TearDown.
        saved = AudioOutputQueue::defaultConfig();
        AudioOutputConfig silent;
        silent.kind = AudioSinkKind::WavUnpaced;
        AudioOutputQueue::setDefaultConfig(silent);
        MediaPlayer::setRealTimeForTesting(false);
        ASSERT_TRUE(svc.start().ok());
        player->setupPlayerWithCarrierView(carrier, delegate);
    }
    void TearDown() override {
        player->unSetupPlayer();
        MediaPlayer::setRealTimeForTesting(true);
        AudioOutputQueue::setDefaultConfig(saved);
    }
    std::string url(const std::string& path) {
        // The port is read from the service, so an address can only be built once SetUp has
        // started it.
        return "http://127.0.0.1:" + std::to_string(svc.ports().http) + path;
    }
    bool runUntil(const std::function<bool()>& done) {
        // The limit turns a callback that never comes into a failed assertion instead of a hanging
        // test.
        return loop.loop().runUntil(done, std::chrono::seconds(60));
    }
};

TEST_F(MediaPlayerTest, PlaysToTheEndThenReportsCompletion) {
    player->setDataSource(url("/clip/1"));
    player->prepareAsync();
    player->prepareAsync();  // a second call while preparing does nothing
    EXPECT_TRUE(player->isPreparing());
    ASSERT_TRUE(runUntil([&] { return delegate->completed > 0; }));
    EXPECT_EQ(delegate->prepared, 1);
    EXPECT_EQ(delegate->errors, 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GE(player->framesDecoded(), 25u);
    EXPECT_TRUE(player->lastFrame());
    EXPECT_EQ(player->videoView()->superview(), carrier);
    // A reset forgets the stream; the same source again starts afresh.
    player->reset();
    EXPECT_EQ(player->dataSource(), "");
    EXPECT_FALSE(player->lastFrame());
    player->setDataSource(url("/clip/1"));
    EXPECT_EQ(player->framesDecoded(), 0u);
    player->prepareAsync();
    // The recorder counts on across both runs, so the second completion is the one that takes the
    // count above 1.
    ASSERT_TRUE(runUntil([&] { return delegate->completed > 1; }));
    EXPECT_EQ(delegate->prepared, 2);
}

TEST_F(MediaPlayerTest, ResetWhilePreparingDropsTheLateReport) {
    player->setDataSource(url("/live/1"));
    player->prepareAsync();
    // The loop has not run since prepareAsync, so no callback can have been delivered yet. Running
    // it afterwards gives a report already queued its chance to arrive, and the count must still
    // be 0.
    player->reset();
    loop.loop().runUntilIdle();
    EXPECT_FALSE(player->isPreparing());
    EXPECT_EQ(delegate->prepared, 0);
    // Without a source nothing is prepared.
    player->prepareAsync();
    EXPECT_FALSE(player->isPreparing());
}

TEST_F(MediaPlayerTest, StreamThatDoesNotOpenReportsAnError) {
    player->setDataSource(url("/missing/1"));
    player->prepareAsync();
    // Waits for the end of the preparation, not for the error itself, so that a stream that opens
    // by mistake fails on the counts below at once instead of using up the time limit.
    ASSERT_TRUE(runUntil([&] { return !player->isPreparing(); }));
    EXPECT_EQ(delegate->errors, 1);
    EXPECT_EQ(delegate->prepared, 0);
    EXPECT_FALSE(player->isPrepared());
}

TEST_F(MediaPlayerTest, NothingPlaysBeforeStartAndPauseStops) {
    delegate->startOnPrepared = false;
    player->setDataSource(url("/clip/1"));
    player->prepareAsync();
    ASSERT_TRUE(runUntil([&] { return player->isPrepared(); }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->framesDecoded(), 0u);
    player->pause();  // not playing: nothing to pause
    player->start();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // Hiding concerns the view alone: the stream is still decoded to its end, which the picture
    // count at the end of the test confirms.
    player->setVideoShown(false);
    EXPECT_TRUE(player->videoView()->isHidden());
    // Resumes the stream prepared above; neither the source nor the preparation has to be repeated
    // after a pause.
    player->start();
    ASSERT_TRUE(runUntil([&] { return delegate->completed > 0; }));
    EXPECT_GE(player->framesDecoded(), 25u);
}

}  // namespace
}  // namespace platform
