// Our G.722.1 coder: the transform, bitstream safety, and measured quality on
// speech (espeak-ng) and tones.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/G722_1Coder.h"
#include "liveaudio/client/G722_1Mlt.h"
#include "service/AudioSource.h"

using namespace g722_1;

TEST(G722_1, DctIvMatchesTheDefinition) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1000, 1000);
    std::vector<float> x(kFrameSize);
    for (float& v : x) {
        v = dist(rng);
    }
    std::vector<float> y = x;
    DctIv(y.data());
    double maxErr = 0;
    for (int k = 0; k < kFrameSize; ++k) {
        double sum = 0;
        for (int n = 0; n < kFrameSize; ++n) {
            sum += x[n] * std::cos(M_PI / kFrameSize * (n + 0.5) * (k + 0.5));
        }
        sum *= std::sqrt(2.0 / kFrameSize);
        maxErr = std::max(maxErr, std::fabs(sum - y[k]));
    }
    EXPECT_LT(maxErr, 0.05);
}

TEST(G722_1, MltReconstructsOneFrameLate) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-20000, 20000);
    std::vector<float> in(kFrameSize * 6);
    for (float& v : in) {
        v = dist(rng);
    }
    float history[kFrameSize] = {};
    float old[kFrameSize / 2] = {};
    std::vector<float> out(in.size());
    for (size_t f = 0; f < in.size() / kFrameSize; ++f) {
        float coefs[kFrameSize];
        MltForward(history, in.data() + f * kFrameSize, coefs);
        MltInverse(coefs, old, out.data() + f * kFrameSize);
    }
    double maxErr = 0;
    for (size_t i = kFrameSize; i < in.size(); ++i) {
        maxErr = std::max(maxErr, double(std::fabs(out[i] - in[i - kFrameSize])));
    }
    EXPECT_LT(maxErr, 0.5);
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

// The part of the input the coder can carry: coefficients 0 to 279 (0-7 kHz)
// through the same transform, without quantisation.
std::vector<float> BandLimited(const std::vector<int16_t>& in) {
    float history[kFrameSize] = {};
    float old[kFrameSize / 2] = {};
    std::vector<float> out(in.size());
    for (size_t f = 0; f < in.size() / kFrameSize; ++f) {
        float frame[kFrameSize];
        float coefs[kFrameSize];
        for (int i = 0; i < kFrameSize; ++i) {
            frame[i] = in[f * kFrameSize + i];
        }
        MltForward(history, frame, coefs);
        for (int i = 280; i < kFrameSize; ++i) {
            coefs[i] = 0;
        }
        MltInverse(coefs, old, out.data() + f * kFrameSize);
    }
    return out;
}

struct Quality {
    double snr;     // whole signal, dB
    double segSnr;  // mean over 20 ms frames with speech energy, each clamped to [-10, 40]
};

// Compares decoded (one frame late) with a reference that is also one frame late.
Quality Measure(const std::vector<float>& ref, const std::vector<int16_t>& decoded) {
    double s = 0, e = 0, seg = 0;
    int segs = 0;
    for (size_t f = 1; f < ref.size() / kFrameSize; ++f) {
        double fs = 0, fe = 0;
        for (size_t i = f * kFrameSize; i < (f + 1) * kFrameSize; ++i) {
            const double d = ref[i] - decoded[i];
            fs += double(ref[i]) * ref[i];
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
    // Against the input itself (one frame late) and against its 0-7 kHz part.
    std::vector<float> full(speech.size(), 0.0f);
    for (size_t i = kFrameSize; i < speech.size(); ++i) {
        full[i] = speech[i - kFrameSize];
    }
    const auto band = BandLimited(speech);
    struct Row {
        int rate;
        double minSegSnr;
    } rows[] = {{16000, 4}, {24000, 6}, {32000, 8}, {48000, 11}};
    double previous = -100;
    for (const Row& row : rows) {
        const auto decoded = Code(speech, row.rate);
        const Quality q = Measure(band, decoded);
        const Quality qFull = Measure(full, decoded);
        std::printf(
            "speech %5d bit/s: SNR %.1f dB, segmental SNR %.1f dB (0-7 kHz part); "
            "SNR %.1f dB, segmental %.1f dB (full input)\n",
            row.rate, q.snr, q.segSnr, qFull.snr, qFull.segSnr);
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
        const auto band = BandLimited(tone);
        const auto decoded = Code(tone, 32000);
        const Quality q = Measure(band, decoded);
        std::printf("tone %6.0f Hz at 32000 bit/s: SNR %.1f dB\n", hz, q.snr);
        EXPECT_GT(q.snr, 15.0) << hz;
    }
}

// The frame is 16-bit words sent low byte first, bits from each word's top:
// the first 5 bits (region 0's power index + 7) sit at the top of byte 1.
TEST(G722_1, FrameWordLayout) {
    CG7221EncoderState enc;
    uint8_t frame[80];
    std::vector<int16_t> silence(kFrameSize, 0);
    enc.EncodeFrame(silence.data(), frame);
    EXPECT_EQ(frame[1] >> 3, 0);  // index -7, the quietest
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
            const auto band = BandLimited(*signal);
            const Quality q = Measure(band, Code(*signal, rate));
            std::printf("dense signal at %d bit/s: SNR %.1f dB\n", rate, q.snr);
            EXPECT_GT(q.snr, 0.5) << rate;
        }
    }
}
