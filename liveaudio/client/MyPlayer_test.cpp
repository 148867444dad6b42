#include "liveaudio/client/MyPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace {

class MyPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = platform::AudioOutputQueue::defaultConfig();
        platform::AudioOutputConfig manual;
        manual.kind = platform::AudioSinkKind::WavManual;
        manual.capture = true;
        platform::AudioOutputQueue::setDefaultConfig(manual);
    }
    void TearDown() override { platform::AudioOutputQueue::setDefaultConfig(saved); }

    static std::vector<int16_t> Chunk(int16_t value) {
        return std::vector<int16_t>(640, value);  // 20 ms at 32000 Hz
    }
    static void Push(CMyPlayer& player, int16_t value) {
        auto pcm = Chunk(value);
        player.PushData(pcm.data(), uint32_t(pcm.size() * 2));
    }

    platform::AudioOutputConfig saved;
};

TEST_F(MyPlayerTest, PushOnAPlayerNeverStartedReturnsAtOnce) {
    CMyPlayer player;
    Push(player, 1);
    EXPECT_EQ(player.GetQueueForTest(), nullptr);
}

TEST_F(MyPlayerTest, FourthPushWaitsForAPlayedBuffer) {
    CMyPlayer player;
    ASSERT_TRUE(player.Start(32000));
    for (int16_t v = 1; v <= 3; ++v) Push(player, v);  // return at once
    std::atomic<bool> played{false};
    std::atomic<bool> sawPlayed{false};
    std::thread pusher([&] {
        Push(player, 4);
        sawPlayed = played.load();
    });
    played = true;
    player.GetQueueForTest()->play(20);  // returns buffer 1: the fourth push goes in
    pusher.join();
    EXPECT_TRUE(sawPlayed);
    platform::AudioOutputQueue* queue = player.GetQueueForTest();
    queue->play(60);
    std::vector<int16_t> out = queue->captured();
    ASSERT_EQ(out.size(), 4u * 640u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[size_t(i) * 640], i + 1);
    EXPECT_EQ(queue->underruns(), 0u);
    queue->play(20);  // nothing queued: the device runs dry once
    EXPECT_EQ(queue->underruns(), 1u);
}

TEST_F(MyPlayerTest, StopReleasesAWaitingPusher) {
    CMyPlayer player;
    ASSERT_TRUE(player.Start(32000));
    for (int16_t v = 1; v <= 3; ++v) Push(player, v);
    std::thread pusher([&] { Push(player, 4); });
    player.Stop();
    pusher.join();
    EXPECT_EQ(player.GetQueueForTest(), nullptr);
    player.Stop();    // a second stop does nothing
    Push(player, 5);  // and a push after it returns at once
}

TEST_F(MyPlayerTest, StartAgainAfterStopUsesNewBuffers) {
    CMyPlayer player;
    ASSERT_TRUE(player.Start(32000));
    for (int16_t v = 1; v <= 3; ++v) Push(player, v);
    player.Stop();
    ASSERT_TRUE(player.Start(32000));
    // Three fresh buffers: none of these pushes waits, none touches a disposed buffer.
    for (int16_t v = 7; v <= 9; ++v) Push(player, v);
    platform::AudioOutputQueue* queue = player.GetQueueForTest();
    queue->play(60);
    std::vector<int16_t> out = queue->captured();
    ASSERT_EQ(out.size(), 3u * 640u);
    EXPECT_EQ(out.front(), 7);
    EXPECT_EQ(out.back(), 9);
}

TEST_F(MyPlayerTest, DestroyingAPlayingPlayerStopsIt) {
    auto player = std::make_unique<CMyPlayer>();
    ASSERT_TRUE(player->Start(16000));
    Push(*player, 1);
    player.reset();
}

TEST_F(MyPlayerTest, PacedSinkReturnsBuffersOnItsOwnThread) {
    platform::AudioOutputConfig paced;
    paced.kind = platform::AudioSinkKind::WavPaced;
    paced.speed = 50.0;  // 20 ms chunks play in 0.4 ms
    paced.capture = true;
    platform::AudioOutputQueue::setDefaultConfig(paced);
    CMyPlayer player;
    ASSERT_TRUE(player.Start(32000));
    for (int16_t v = 1; v <= 10; ++v) Push(player, v);  // paced by the returned buffers
    platform::AudioOutputQueue* queue = player.GetQueueForTest();
    // Waits for the sink to have played them all (the bound only stops a hang).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queue->playedSamples() < 10u * 640u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(queue->playedSamples(), 10u * 640u);
    player.Stop();
}

}  // namespace
