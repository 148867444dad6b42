// Our G.722.1 coder: bit-exact with the Recommendation's fixed point on the test
// vectors in testdata/g7221 (a speech input, its encodings at 32, 24 and 16
// kbit/s and their decoded output, two lowest bits cleared), the transform,
// bitstream safety, and measured quality on speech (espeak-ng) and tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/G722_1Coder.h"
#include "liveaudio/client/G722_1Mlt.h"
#include "service/AudioSource.h"

using namespace g722_1;

namespace {

std::vector<uint8_t> ReadVector(const std::string& name) {
    std::ifstream file(std::string(FL_SOURCE_DIR) + "/liveaudio/client/testdata/g7221/" + name,
                       std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<int16_t> ReadPcm(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadVector(name);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return pcm;
}

struct Vectors {
    int rate;
    const char* bits;
    const char* decoded;
};
constexpr Vectors kVectors[] = {
    {32000, "enc32.bit", "dec32.raw"},
    {24000, "enc24.bit", "dec24.raw"},
    {16000, "enc16.bit", "dec16.raw"},
};

}  // namespace

// Frame by frame, each stream decodes to the reference output sample for sample.
TEST(G722_1, DecodesTheTestVectorsBitExactly) {
    for (const Vectors& v : kVectors) {
        SCOPED_TRACE(v.rate);
        const std::vector<uint8_t> bits = ReadVector(v.bits);
        const std::vector<int16_t> expected = ReadPcm(v.decoded);
        CG7221DecoderState dec;
        ASSERT_TRUE(dec.SetBitRate(v.rate));
        const size_t frameBytes = dec.GetBytesPerFrame();
        ASSERT_EQ(bits.size(), 100 * frameBytes);
        ASSERT_EQ(expected.size(), 100u * kFrameSize);
        int differing = 0;
        for (size_t f = 0; f < 100; ++f) {
            int16_t out[kFrameSize];
            dec.DecodeFrame(bits.data() + f * frameBytes, out);
            differing +=
                std::equal(out, out + kFrameSize, expected.begin() + f * kFrameSize) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0);
    }
}

// Our encoding of the input is the reference encoding, frame for frame.
TEST(G722_1, EncodesTheTestInputBitExactly) {
    const std::vector<int16_t> input = ReadPcm("input.raw");
    ASSERT_EQ(input.size(), 100u * kFrameSize);
    for (const Vectors& v : kVectors) {
        SCOPED_TRACE(v.rate);
        const std::vector<uint8_t> expected = ReadVector(v.bits);
        CG7221EncoderState enc;
        ASSERT_TRUE(enc.SetBitRate(v.rate));
        const size_t frameBytes = enc.GetBytesPerFrame();
        int differing = 0;
        for (size_t f = 0; f < 100; ++f) {
            uint8_t out[120];
            enc.EncodeFrame(input.data() + f * kFrameSize, out);
            differing +=
                std::equal(out, out + frameBytes, expected.begin() + long(f * frameBytes)) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0);
    }
}

// The decoder's DCT-IV is about 0.81 times the definition (inputs small enough
// that its unhalved stages do not saturate).
TEST(G722_1, DctIvMatchesTheDefinition) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-500, 500);
    int16_t x[kFrameSize];
    for (int16_t& v : x) {
        v = int16_t(dist(rng));
    }
    int16_t scratch[kFrameSize];
    std::copy(x, x + kFrameSize, scratch);
    int16_t y[kFrameSize];
    DctIvSynthesis(scratch, y);
    double signal = 0, error = 0;
    for (int k = 0; k < kFrameSize; ++k) {
        double sum = 0;
        for (int n = 0; n < kFrameSize; ++n) {
            sum += x[n] * std::cos(M_PI / kFrameSize * (n + 0.5) * (k + 0.5));
        }
        sum *= 0.8098;
        signal += sum * sum;
        error += (sum - y[k]) * (sum - y[k]);
    }
    EXPECT_GT(10 * std::log10(signal / error), 40.0);
}

// The encoder's transform and the decoder's inverse give the input back one
// frame late, at any level (the block shift keeps the precision).
TEST(G722_1, MltReconstructsOneFrameLate) {
    std::mt19937 rng(3);
    struct Row {
        int amplitude;
        double minSnr;
    } rows[] = {{30000, 50}, {3000, 50}, {300, 35}};
    for (const Row& row : rows) {
        std::uniform_int_distribution<int> dist(-row.amplitude, row.amplitude);
        std::vector<int16_t> in(kFrameSize * 8);
        for (int16_t& v : in) {
            v = int16_t(dist(rng));
        }
        int16_t history[kFrameSize] = {};
        int16_t old[kFrameSize / 2] = {};
        std::vector<int16_t> out(in.size());
        for (size_t f = 0; f < in.size() / kFrameSize; ++f) {
            int16_t coefs[kFrameSize];
            const int shift = MltForward(history, in.data() + f * kFrameSize, coefs);
            MltInverse(coefs, shift, old, out.data() + f * kFrameSize);
        }
        double signal = 0, error = 0;
        for (size_t i = kFrameSize; i < in.size(); ++i) {
            const double d = double(out[i]) - in[i - kFrameSize];
            signal += double(in[i - kFrameSize]) * in[i - kFrameSize];
            error += d * d;
        }
        EXPECT_GT(10 * std::log10(signal / error), row.minSnr) << row.amplitude;
    }
}

// A frame of zero bits fails the decoder's check (the fill must be ones): the
// first repeats the last good frame, and from the third on the output is silent.
TEST(G722_1, FailedFramesRepeatOnceThenFallSilent) {
    const std::vector<uint8_t> bits = ReadVector("enc32.bit");
    ASSERT_EQ(bits.size(), 8000u);
    CG7221DecoderState dec;
    int16_t out[kFrameSize];
    auto peak = [&out] {
        int top = 0;
        for (int16_t s : out) {
            top = std::max(top, std::abs(int(s)));
        }
        return top;
    };
    for (size_t f = 0; f < 50; ++f) {
        dec.DecodeFrame(bits.data() + f * 80, out);
    }
    const std::vector<uint8_t> zeros(80, 0);
    dec.DecodeFrame(zeros.data(), out);
    EXPECT_GT(peak(), 200);
    dec.DecodeFrame(zeros.data(), out);
    for (int i = 0; i < 2; ++i) {
        dec.DecodeFrame(zeros.data(), out);
        EXPECT_LE(peak(), 4) << i;
    }
}

TEST(G722_1, DecoderSurvivesAnyBytes) {
    std::mt19937 rng(11);
    CG7221DecoderState dec;
    int16_t out[kFrameSize];
    for (int rate : {16000, 24000, 32000, 48000}) {
        ASSERT_TRUE(dec.SetBitRate(rate));
        std::vector<uint8_t> frame(dec.GetBytesPerFrame());
        for (int i = 0; i < 300; ++i) {
            for (uint8_t& b : frame) {
                b = uint8_t(rng());
            }
            if (i == 0) {
                std::fill(frame.begin(), frame.end(), 0xFF);
            }
            if (i == 1) {
                std::fill(frame.begin(), frame.end(), 0x00);
            }
            dec.DecodeFrame(frame.data(), out);
            for (int16_t s : out) {
                ASSERT_EQ(s & 3, 0);
            }
        }
    }
}

namespace {

// About 4 s of English speech from espeak-ng, at 16 kHz. Empty when espeak-ng
// cannot start here.
std::vector<int16_t> Speech16k() {
    static std::vector<int16_t> speech = [] {
        // Through the stand-in's speech helper: espeak-ng is set up once per process.
        int rate = 0;
        const std::vector<int16_t> spoken = service::synthesizeSpeech(
            "The quick brown fox jumps over the lazy dog. Prices rose sharply this "
            "morning, and the analyst expects a calm afternoon session.",
            {"en"}, rate);
        if (rate <= 0) {
            return std::vector<int16_t>();
        }
        CAudioResample* r = CreateAudioResample(16000, uint32_t(rate), uint32_t(rate), 1);
        std::vector<int16_t> out;
        for (size_t at = 0; at < spoken.size(); at += 1024) {
            const uint32_t n = uint32_t(std::min<size_t>(1024, spoken.size() - at));
            const int16_t* pcm = nullptr;
            uint32_t got = 0;
            if (r->Process(spoken.data() + at, n, &pcm, &got, 0)) {
                out.insert(out.end(), pcm, pcm + got);
            }
        }
        ReleaseAudioResample(r);
        out.resize(out.size() / kFrameSize * kFrameSize);
        return out;
    }();
    return speech;
}

struct Quality {
    double snr;     // whole signal, dB
    double segSnr;  // mean over 20 ms frames with speech energy, each clamped to [-10, 40]
};

// Compares the decoded signal with the input one frame earlier (the coder's delay).
Quality Measure(const std::vector<int16_t>& in, const std::vector<int16_t>& decoded) {
    double s = 0, e = 0, seg = 0;
    int segs = 0;
    for (size_t f = 1; f < in.size() / kFrameSize; ++f) {
        double fs = 0, fe = 0;
        for (size_t i = f * kFrameSize; i < (f + 1) * kFrameSize; ++i) {
            const double ref = in[i - kFrameSize];
            const double d = ref - decoded[i];
            fs += ref * ref;
            fe += d * d;
        }
        s += fs;
        e += fe;
        if (fs / kFrameSize > 100.0 * 100.0) {  // frames louder than -50 dBFS
            seg += std::clamp(10 * std::log10(fs / std::max(fe, 1.0)), -10.0, 40.0);
            ++segs;
        }
    }
    return {10 * std::log10(s / std::max(e, 1.0)), segs > 0 ? seg / segs : 0};
}

std::vector<int16_t> Code(const std::vector<int16_t>& in, int rate) {
    CG7221EncoderState enc;
    CG7221DecoderState dec;
    EXPECT_TRUE(enc.SetBitRate(rate));
    EXPECT_TRUE(dec.SetBitRate(rate));
    std::vector<int16_t> out(in.size());
    uint8_t frame[120];
    for (size_t f = 0; f < in.size() / kFrameSize; ++f) {
        enc.EncodeFrame(in.data() + f * kFrameSize, frame);
        dec.DecodeFrame(frame, out.data() + f * kFrameSize);
    }
    return out;
}

}  // namespace

TEST(G722_1, SpeechQualityByRate) {
    const auto speech = Speech16k();
    if (speech.size() < 16000) {
        GTEST_SKIP() << "espeak-ng gave no speech";
    }
    struct Row {
        int rate;
        double minSegSnr;
    } rows[] = {{16000, 10}, {24000, 13}, {32000, 14}, {48000, 15}};
    double previous = -100;
    for (const Row& row : rows) {
        const Quality q = Measure(speech, Code(speech, row.rate));
        std::printf("speech %5d bit/s: SNR %.1f dB, segmental SNR %.1f dB\n", row.rate, q.snr,
                    q.segSnr);
        EXPECT_GT(q.segSnr, row.minSegSnr) << row.rate;
        EXPECT_GT(q.segSnr, previous) << row.rate;  // more bits, better
        previous = q.segSnr;
    }
}

TEST(G722_1, ToneQuality) {
    for (double hz : {250.0, 1000.0, 3150.0, 6000.0}) {
        std::vector<int16_t> tone(16000);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = int16_t(10000 * std::sin(2 * M_PI * hz * double(i) / 16000));
        }
        const Quality q = Measure(tone, Code(tone, 32000));
        std::printf("tone %6.0f Hz at 32000 bit/s: SNR %.1f dB\n", hz, q.snr);
        EXPECT_GT(q.snr, 20.0) << hz;
    }
}

// The frame is 16-bit words sent low byte first, bits from each word's top:
// the first 5 bits (region 0's power index + 7) sit at the top of byte 1.
TEST(G722_1, FrameWordLayout) {
    CG7221EncoderState enc;
    uint8_t frame[80];
    std::vector<int16_t> silence(kFrameSize, 0);
    enc.EncodeFrame(silence.data(), frame);
    EXPECT_EQ(frame[1] >> 3, 1);  // index -6, the quietest that is sent
    // The unused tail of a silent frame is filled with ones.
    EXPECT_EQ(frame[78], 0xFF);
    EXPECT_EQ(frame[79], 0xFF);
    std::vector<int16_t> loud(kFrameSize);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFrameSize; ++i) {
            loud[i] = int16_t(30000 * std::sin(2 * M_PI * 100.0 * i / 16000));
        }
        enc.EncodeFrame(loud.data(), frame);
    }
    EXPECT_GE(frame[1] >> 3, 24);  // a loud 100 Hz tone fills region 0
}

// Full-scale noise and a clipped square wave need more bits than any
// categorisation gives at 16000 bit/s; the frames must still decode to the signal.
TEST(G722_1, DenseSignalsStayWithinTheFrame) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> noise(16000), square(16000);
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = int16_t(dist(rng));
        square[i] = (i / 23) % 2 != 0 ? 32767 : -32768;
    }
    for (const auto* signal : {&noise, &square}) {
        for (int rate : {16000, 32000}) {
            const Quality q = Measure(*signal, Code(*signal, rate));
            std::printf("dense signal at %d bit/s: SNR %.1f dB\n", rate, q.snr);
            EXPECT_GT(q.snr, 0.5) << rate;
        }
    }
}
