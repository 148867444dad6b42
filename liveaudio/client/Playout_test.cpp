// Byte ring, resampler, PCM helpers and the adaptive renderer buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "liveaudio/client/AudioRendererBuffer.h"
#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/PcmUtil.h"
#include "liveaudio/client/PlayoutPolicy.h"
#include "liveaudio/client/SmartBuffer.h"

// Checks the refusals first, then forces one write across the end of the storage and reads
// everything back in order.
TEST(SmartBuffer, AllOrNothingAndWrapsInOrder) {
    CSmartBuffer ring(10);
    uint8_t data[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_FALSE(ring.Write(nullptr, 1));
    EXPECT_FALSE(ring.Write(data, 0));
    // One byte more than the whole capacity: nothing is stored, not even the 10 bytes that would
    // fit.
    EXPECT_FALSE(ring.Write(data, 11));
    EXPECT_EQ(ring.GetDataSize(), 0u);
    ASSERT_TRUE(ring.Write(data, 6));
    uint8_t out[10] = {};
    ASSERT_TRUE(ring.Read(out, 4));
    // 4 free + 4 read = 8 free: exactly the free space succeeds, one more fails.
    EXPECT_FALSE(ring.Write(data, 9));
    EXPECT_EQ(ring.GetDataSize(), 2u);
    // The write position is 6, so 4 bytes go to offsets 6 to 9 and the other 4 to offsets 0 to 3.
    ASSERT_TRUE(ring.Write(data + 2, 8));  // wraps past the end of the storage
    EXPECT_EQ(ring.GetFreeSize(), 0u);
    EXPECT_FALSE(ring.Read(out, 11));
    ASSERT_TRUE(ring.Read(out, 10));
    // 5 and 6 are left over from the first write; 3 to 10 are the second one, which started at
    // data + 2.
    const uint8_t expected[10] = {5, 6, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(expected, expected + 10));
    EXPECT_FALSE(ring.Read(out, 1));
    EXPECT_FALSE(ring.Read(nullptr, 0));
}

// Each table row runs on a single sample, so a failure names the exact input pair.
TEST(PcmUtil, MixAndGainSaturate) {
    struct MixCase {
        int16_t a, b, sum;
    } mixes[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {100, -300, -200}};
    for (const auto& c : mixes) {
        int16_t d = c.a;
        MixPcm16(&d, &c.b, 1);
        EXPECT_EQ(d, c.sum) << c.a << " + " << c.b;
    }
    // A null source and a zero count must both leave the destination as it was.
    int16_t untouched = 5;
    const int16_t five = 5;
    MixPcm16(&untouched, nullptr, 1);
    MixPcm16(&untouched, &five, 0);
    EXPECT_EQ(untouched, 5);

    // The rows with 3 and -3 pin truncation toward zero: 4.5 gives 4 and -4.5 gives -4, where
    // rounding down would give -5. The gain of -1 leaves the sample at 1000, and 1e30 checks that
    // the clamp comes before the conversion.
    struct GainCase {
        int16_t in;
        float gain;
        int16_t out;
    } gains[] = {{-30000, 1.5f, -32768}, {3, 1.5f, 4},        {30000, 1.5f, 32767}, {-3, 1.5f, -4},
                 {1000, 0.0f, 0},        {1000, -1.0f, 1000}, {20000, 1e30f, 32767}};
    for (const auto& c : gains) {
        int16_t s = c.in;
        GainPcm16(&s, 1, c.gain);
        EXPECT_EQ(s, c.out) << c.in << " x " << c.gain;
    }
}

// Covers refused rates, refused calls and the output length of a stream whose rate doubles.
TEST(AudioResample, RatesCheckedAndRatiosApplied) {
    EXPECT_EQ(CreateAudioResample(16000, 8000, 32000, 0), nullptr);
    EXPECT_EQ(CreateAudioResample(0, 8000, 8000, 0), nullptr);
    EXPECT_EQ(CreateAudioResample(8000, 8000, 7999, 0), nullptr);
    CAudioResample* r = CreateAudioResample(16000, 16000, 32000, 0);
    ASSERT_NE(r, nullptr);
    std::vector<int16_t> in(320);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = int16_t(8000 * std::sin(0.05 * double(i)));
    }
    const int16_t* out = nullptr;
    uint32_t n = 0;
    EXPECT_FALSE(r->Process(nullptr, 320, &out, &n, 2));
    EXPECT_FALSE(r->Process(in.data(), 2049, &out, &n, 2));  // 4098 > 4096 out
    // The two refused calls above must not have touched the output pointer.
    EXPECT_EQ(out, nullptr);
    // A continuous stream doubles in length (the filter delays the first call).
    uint32_t total = 0;
    for (int i = 0; i < 50; ++i) {
        if (r->Process(in.data(), 320, &out, &n, 2)) {
            total += n;
        }
    }
    // 50 calls of 320 samples are 16000 in, so about 32000 out; the tolerance of 200 covers what
    // the filter still holds back.
    EXPECT_NEAR(double(total), 32000.0, 200.0);
    ReleaseAudioResample(r);
}

namespace {
// Zero bytes are silence in 16-bit PCM. Callers pass data() of the temporary, which lives only
// until the end of that statement.
std::vector<uint8_t> Pcm(uint32_t bytes) {
    return std::vector<uint8_t>(bytes, 0);
}
}  // namespace

TEST(PlayoutPolicy, ModeAndReadSizeFollowTheFillInOrder) {
    // One policy through a series of fills (percent of the ring): the mode after
    // each and the bytes it asks to read (a double read only at 70 % and more).
    struct Step {
        uint64_t percent;
        PlayoutMode mode;
        uint32_t read;
    };
    // The order matters, because the mode carries over from step to step: 44 % stays stretching
    // after 40 %, while 41 % stays normal after 65 %. The last two steps jump from one extreme to
    // the other without passing through normal.
    const Step steps[] = {
        {50, PlayoutMode::kNormal, 640},   {40, PlayoutMode::kStretch, 640},
        {44, PlayoutMode::kStretch, 640},  {45, PlayoutMode::kNormal, 640},
        {69, PlayoutMode::kNormal, 640},   {70, PlayoutMode::kShrink, 1280},
        {66, PlayoutMode::kShrink, 640},   {65, PlayoutMode::kNormal, 640},
        {41, PlayoutMode::kNormal, 640},   {0, PlayoutMode::kStretch, 640},
        {100, PlayoutMode::kShrink, 1280},
    };
    CPlayoutPolicy policy;
    EXPECT_EQ(policy.GetMode(), PlayoutMode::kNormal);
    for (const Step& step : steps) {
        // With a capacity of 100000 each percent is exactly 1000 bytes, so the thresholds are hit
        // without rounding.
        EXPECT_EQ(policy.NextRead(step.percent * 1000, 100000, 640), step.read) << step.percent;
        EXPECT_EQ(policy.GetMode(), step.mode) << step.percent;
    }
}

// At 32000 Hz a 20 ms read is 640 samples, or 1280 bytes; the test sits just below and exactly at
// that amount.
TEST(AudioRendererBuffer, ReadsOnlyWholeReads) {
    CAudioRendererBuffer buffer(32000);
    // 5 s x 32000 samples x 2 bytes.
    EXPECT_EQ(buffer.GetCapacity(), 320000u);
    const void* pcm = nullptr;
    uint32_t bytes = 0;
    buffer.Put(Pcm(1279).data(), 1279);
    EXPECT_EQ(buffer.GetDataSize(), 1278u);  // whole samples only
    buffer.Put(Pcm(2).data(), 2);
    EXPECT_EQ(buffer.GetDataSize(), 1280u);
    buffer.Get(&pcm, &bytes);
    EXPECT_EQ(buffer.GetDataSize(), 0u);
    // 1280 bytes are far below 40 % of the ring (128000), so this first read already stretches.
    EXPECT_EQ(buffer.GetMode(), 2);
    // Output is 102 % of the read, less the filter's start-up delay.
    EXPECT_GT(bytes, 1000u);
    // 102 % of 1280 is about 1306, which leaves a few bytes of margin.
    EXPECT_LE(bytes, 1310u);

    CAudioRendererBuffer small(32000);
    small.Put(Pcm(1279).data(), 1279);
    small.Get(&pcm, &bytes);
    // With 1278 bytes held, one sample short of a read, Get hands out nothing and leaves the ring
    // as it was.
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(small.GetDataSize(), 1278u);
}

// Put, unlike the ring's own Write, stores as much as fits: 100000 bytes offered to a ring of
// 80000 fill it to the brim, and later data is dropped.
TEST(AudioRendererBuffer, PutTruncatesAndDropsWhenFull) {
    CAudioRendererBuffer buffer(8000);
    buffer.Put(Pcm(3).data(), 3);
    EXPECT_EQ(buffer.GetDataSize(), 2u);
    buffer.Put(nullptr, 100);
    buffer.Put(Pcm(1).data(), 1);
    // Neither the null source nor the single odd byte may add anything.
    EXPECT_EQ(buffer.GetDataSize(), 2u);
    buffer.Put(Pcm(100000).data(), 100000);
    EXPECT_EQ(buffer.GetDataSize(), buffer.GetCapacity());
    buffer.Put(Pcm(2).data(), 2);
    EXPECT_EQ(buffer.GetDataSize(), buffer.GetCapacity());
}

// Walks the fill through both hysteresis bands, first the stretching one and then the shrinking
// one, each with a fresh buffer.
TEST(AudioRendererBuffer, ModesFollowTheFillWithHysteresis) {
    const uint32_t c = 320000;
    // Only ever adds data; to lower the fill the test has to read.
    auto fillTo = [](CAudioRendererBuffer& b, uint32_t bytes) {
        if (bytes > b.GetDataSize()) {
            std::vector<uint8_t> zero(bytes - b.GetDataSize(), 0);
            b.Put(zero.data(), uint32_t(zero.size()));
        }
    };
    const void* pcm = nullptr;
    uint32_t bytes = 0;
    {
        CAudioRendererBuffer b(32000);
        fillTo(b, c * 40 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 2);
        // A stretching read still takes a single 1280 bytes from the ring; only its output is
        // longer.
        EXPECT_EQ(b.GetDataSize(), c * 40 / 100 - 1280);
        // Stretching goes on up to 45 %.
        fillTo(b, c * 44 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 2);
        fillTo(b, c * 45 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 1);
        EXPECT_EQ(b.GetDataSize(), c * 45 / 100 - 1280);
    }
    {
        CAudioRendererBuffer b(32000);
        fillTo(b, c * 70 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 0);
        // At exactly 70 % (224000 bytes) the read is double, which leaves 221440, or 69.2 %.
        EXPECT_EQ(b.GetDataSize(), c * 70 / 100 - 2560);
        // Shrinking goes on down to 65 %.
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 0);
        // Drain to 66 % through shrinking reads (each takes 40 ms).
        while (b.GetDataSize() > c * 66 / 100 + 2560) {
            b.Get(&pcm, &bytes);
            EXPECT_EQ(b.GetMode(), 0);
        }
        fillTo(b, c * 66 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 0);
        while (b.GetDataSize() > c * 65 / 100) {
            b.Get(&pcm, &bytes);
        }
        // The last read of the loop may end below 65 %, so the ring is topped up to exactly the
        // threshold.
        fillTo(b, c * 65 / 100);
        b.Get(&pcm, &bytes);
        EXPECT_EQ(b.GetMode(), 1);
        // The bounds leave out a stretching read (about 1306 bytes) and a double shrinking one
        // (about 2509).
        EXPECT_GT(bytes, 1200u);
        EXPECT_LT(bytes, 1300u);
    }
}

TEST(AudioRendererBuffer, ReadLengthIsWholeSamplesAtEveryRate) {
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u}) {
        CAudioRendererBuffer b(rate);
        EXPECT_EQ(b.GetReadLength() % 2, 0u) << rate;
        // A tenth of a second is 2 % of the ring, so the read stretches and takes one read length,
        // not two.
        std::vector<int16_t> tone(rate / 10);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = int16_t(1000 * std::sin(0.1 * double(i)));
        }
        b.Put(tone.data(), uint32_t(tone.size() * 2));
        const uint32_t before = b.GetDataSize();
        const void* pcm = nullptr;
        uint32_t bytes = 0;
        b.Get(&pcm, &bytes);
        EXPECT_EQ(before - b.GetDataSize(), b.GetReadLength()) << rate;
        EXPECT_EQ(b.GetDataSize() % 2, 0u) << rate;
    }
    CAudioRendererBuffer b11(11025);
    // 20 ms at 11025 Hz are 220.5 samples, or 441 bytes; the length is cut to 440 so that no
    // sample is split.
    EXPECT_EQ(b11.GetReadLength(), 440u);
}

TEST(AudioRendererBuffer, UnsupportedRateDoesNothing) {
    CAudioRendererBuffer b(12000);
    b.Put(Pcm(4000).data(), 4000);
    EXPECT_EQ(b.GetDataSize(), 0u);
    // Both outputs start with junk values, which shows that Get really overwrites them.
    const void* pcm = reinterpret_cast<const void*>(1);
    uint32_t bytes = 7;
    b.Get(&pcm, &bytes);
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(bytes, 0u);
}
