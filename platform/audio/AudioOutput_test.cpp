/*
 * Drives AudioOutputQueue through its public interface with WAV sinks only, so the tests need no
 * sound device. With the manual sink, audio advances only in play(), which allows exact checks of
 * buffer returns, underruns and the written file. The unpaced sink checks callbacks from the
 * queue's own thread, and that none follow stop(). Each test passes its own config to create() and
 * leaves the process-wide default alone.
 */
#include "platform/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

namespace platform {
namespace {

TEST(AudioOutput, ManualWavSinkPlaysOnlyWhenToldAndCountsUnderruns) {
    TestDataDir data;
    AudioOutputConfig config;
    config.kind = AudioSinkKind::WavManual;
    config.capture = true;
    config.wavPath = Paths::join(data.path(), "out.wav");
    std::vector<AudioBuffer*> returned;
    auto queue = AudioOutputQueue::create(
        16000, [&](AudioOutputQueue*, AudioBuffer* b) { returned.push_back(b); }, config);
    ASSERT_NE(queue, nullptr);
    AudioBuffer* a = queue->allocateBuffer(640);
    AudioBuffer* b = queue->allocateBuffer(640);
    // 640 bytes are 320 samples of 16 bits, which last 20 ms at 16000 Hz.
    for (auto* buf : {a, b}) {
        std::fill(buf->data.begin(), buf->data.end(), uint8_t(buf == a ? 1 : 2));
        buf->byteCount = 640;
    }
    AudioBuffer foreign;
    foreign.data.resize(4);
    foreign.byteCount = 4;
    EXPECT_FALSE(queue->enqueue(&foreign));
    ASSERT_TRUE(queue->enqueue(a));
    ASSERT_TRUE(queue->enqueue(b));
    ASSERT_TRUE(queue->start());
    queue->play(10);  // half of a
    EXPECT_TRUE(returned.empty());
    queue->play(20);  // rest of a, half of b
    EXPECT_EQ(returned, std::vector<AudioBuffer*>{a});
    EXPECT_EQ(queue->underruns(), 0u);
    queue->play(30);  // b ends, then the device runs dry
    EXPECT_EQ(returned, (std::vector<AudioBuffer*>{a, b}));
    EXPECT_EQ(queue->underruns(), 1u);
    queue->play(10);  // still dry: the same underrun
    EXPECT_EQ(queue->underruns(), 1u);
    EXPECT_EQ(queue->playedSamples(), 640u);
    // The queue is destroyed first, so what is read below is the finished file: a 44-byte header,
    // then 640 samples of 2 bytes.
    queue.reset();

    auto file = Files::readFile(Paths::join(data.path(), "out.wav"));
    ASSERT_TRUE(file.isOk());
    const Bytes& wav = file.value();
    ASSERT_EQ(wav.size(), 44u + 1280u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // Header fields are little-endian: 16000 is 0x3E80, stored as 0x80, 0x3E.
    EXPECT_EQ(wav[24] | wav[25] << 8, 16000);
    EXPECT_EQ(uint32_t(wav[40] | wav[41] << 8), 1280u);
}

TEST(AudioOutput, UnpacedSinkReturnsEveryBufferAndStopEndsCallbacks) {
    AudioOutputConfig config;
    config.kind = AudioSinkKind::WavUnpaced;
    std::atomic<int> done{0};
    auto queue = AudioOutputQueue::create(
        32000, [&](AudioOutputQueue*, AudioBuffer*) { ++done; }, config);
    ASSERT_NE(queue, nullptr);
    AudioBuffer* buf = queue->allocateBuffer(1280);
    buf->byteCount = 1280;
    ASSERT_TRUE(queue->start());
    for (int i = 0; i < 5; ++i) {
        // Read before enqueue(): the callback may run before that call returns, and a count taken
        // afterwards could already include it, leaving the loop below waiting forever. The wait
        // also ensures that the one buffer is back before it is queued again.
        const int before = done.load();
        ASSERT_TRUE(queue->enqueue(buf));
        while (done.load() == before) std::this_thread::yield();
    }
    queue->stop();
    const int after = done.load();
    EXPECT_FALSE(queue->enqueue(buf));
    EXPECT_EQ(done.load(), after);
    EXPECT_EQ(after, 5);
}

TEST(AudioOutput, RefusesBadRates) {
    AudioOutputConfig config;
    config.kind = AudioSinkKind::WavUnpaced;
    EXPECT_EQ(AudioOutputQueue::create(
                  7000, [](AudioOutputQueue*, AudioBuffer*) {}, config),
              nullptr);
}

}  // namespace
}  // namespace platform
