#include "liveaudio/client/MyPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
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

// Chunks of 20 ms at 32000 Hz, each of one value, handed out in order; like the live client,
// only into room for the longest read (a double one).
class ChunkSource : public IMyPlayerSource {
  public:
    uint32_t ReadPcm(void* pcm, uint32_t capacity) override {
        std::lock_guard lock(mutex);
        ++reads;
        if (values.empty() || capacity < 2 * 1280) return 0;
        std::vector<int16_t> chunk(640, values.front());
        values.pop_front();
        std::memcpy(pcm, chunk.data(), 1280);
        readers.push_back(std::this_thread::get_id());
        return 1280;
    }
    void Add(std::initializer_list<int16_t> more) {
        std::lock_guard lock(mutex);
        values.insert(values.end(), more);
    }
    std::mutex mutex;
    std::deque<int16_t> values;
    std::vector<std::thread::id> readers;
    int reads = 0;
};

// Pulled: Feed fills the free buffers, each with as many chunks as fit; each played buffer
// is refilled at once on the thread that played it; a buffer the dry source cannot fill
// waits until the next Feed.
TEST_F(MyPlayerTest, PulledPlayerRefillsEachPlayedBufferAtOnce) {
    ChunkSource source;
    source.Add({1, 2, 3, 4, 5, 6, 7, 8});
    CMyPlayer player;
    player.SetSource(&source);
    player.Feed();  // not started: nothing is read
    EXPECT_EQ(source.reads, 0);
    ASSERT_TRUE(player.Start(32000));
    player.Feed();  // 1 2 | 3 4 | 5 6
    EXPECT_EQ(player.GetFreeBufferCountForTest(), 0u);
    platform::AudioOutputQueue* queue = player.GetQueueForTest();
    std::thread device([&] { queue->play(40); });  // 1 and 2 played: 7 and 8 go in
    device.join();
    EXPECT_EQ(player.GetFreeBufferCountForTest(), 0u);
    queue->play(40);  // 3 and 4 played; the source is dry
    EXPECT_EQ(player.GetFreeBufferCountForTest(), 1u);
    source.Add({9, 10, 11});
    player.Feed();  // one free buffer: 9 and 10 go in, 11 waits
    EXPECT_EQ(player.GetFreeBufferCountForTest(), 0u);
    queue->play(120);  // 5 to 10 played; 11 refills the first of them
    EXPECT_EQ(player.GetFreeBufferCountForTest(), 2u);
    std::vector<int16_t> out = queue->captured();
    ASSERT_EQ(out.size(), 10u * 640u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i) * 640 + 639], i + 1) << i;
    EXPECT_EQ(queue->underruns(), 0u);
    {
        std::lock_guard lock(source.mutex);
        ASSERT_EQ(source.readers.size(), 11u);
        EXPECT_NE(source.readers[6], std::this_thread::get_id());  // 7: read by the device
        EXPECT_TRUE(source.values.empty());
    }
    queue->play(40);  // 11, then nothing left
    EXPECT_EQ(queue->captured().size(), 11u * 640u);
    EXPECT_EQ(queue->underruns(), 1u);
    player.Stop();
    player.Feed();  // stopped: nothing is read
}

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
