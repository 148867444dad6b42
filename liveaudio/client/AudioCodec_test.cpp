// Codec table, factories, frame assembly and every codec's round trip.
#include "liveaudio/client/AudioCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "liveaudio/client/CodecWrappers.h"

namespace {

// The amplitude must stay below 32768 for the cast to int16_t to hold; the tests use 8000.
std::vector<int16_t> Tone(size_t samples, double hz, double rate, double amplitude) {
    std::vector<int16_t> v(samples);
    for (size_t i = 0; i < samples; ++i) {
        v[i] = int16_t(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    }
    return v;
}

// Energy ratio of the decoded signal's best-aligned match (any delay up to
// maxDelay) to the error, in dB, over the second half of the signal.
double BestSnr(const std::vector<int16_t>& in, const std::vector<int16_t>& out, size_t maxDelay) {
    // Also the result when nothing can be compared: with no overlap s is 0, its logarithm is minus
    // infinity, and -100 wins.
    double best = -100;
    // Skipping the first half keeps the codec's start-up out of the measure.
    const size_t start = in.size() / 2;
    for (size_t d = 0; d <= maxDelay; ++d) {
        double s = 0, e = 0;
        // A codec delays its output, so in[i] is compared with out[i + d]; a larger d leaves fewer
        // samples to compare at the end.
        for (size_t i = start; i + d < out.size() && i < in.size(); ++i) {
            const double x = in[i];
            const double y = out[i + d];
            s += x * x;
            e += (x - y) * (x - y);
        }
        // The floor on e avoids a division by zero on an exact match. An error energy of one
        // hundredth of the signal's gives 20 dB.
        best = std::max(best, 10 * std::log10(s / std::max(e, 1e-9)));
    }
    return best;
}

}  // namespace

TEST(AudioCodec, CodecTypeTable) {
    EXPECT_EQ(CodecTypeToPayloadType(6), 102);
    EXPECT_EQ(CodecTypeToPayloadType(9), 255);
    EXPECT_EQ(CodecTypeToPayloadType(0), 255);
    EXPECT_EQ(CodecTypeToFrameSamples(5), 160u);
    EXPECT_EQ(CodecTypeToFrameSamples(3), 240u);
    EXPECT_EQ(CodecTypeToSampleRate(6), 16000u);
    EXPECT_EQ(CodecTypeToSampleRate(9), 0u);
    EXPECT_EQ(CodecTypeToFrameSamples(9), 0u);
    EXPECT_TRUE(IsValidCodecType(1));
    EXPECT_TRUE(IsValidCodecType(8));
    EXPECT_FALSE(IsValidCodecType(0));
    EXPECT_FALSE(IsValidCodecType(9));
    EXPECT_TRUE(IsValidPcmRate(11025));
    EXPECT_FALSE(IsValidPcmRate(12000));
    // 5 is a valid codec type but no payload type, so the factory must refuse it.
    EXPECT_EQ(CreateAudioEncoder(5, 1), nullptr);
    EXPECT_EQ(CreateAudioDecoder(102 + 1 + 1), nullptr);
}

// Every codec through its encoder and decoder: frame sizes and a tone that survives.
TEST(AudioCodec, EveryCodecRoundTrips) {
    // The sizes follow from rate and duration: type 101 codes 24000 bit/s x 20 ms / 8 = 60 bytes
    // from 16000 x 20 ms x 2 = 640 PCM bytes.
    struct Case {
        uint8_t pt;
        uint32_t rate;
        uint32_t frameBytes;  // encoded bytes per encoder frame
        uint32_t pcmBytes;    // PCM bytes per encoder frame
        double minSnr;        // dB, on a 400 Hz tone
    } cases[] = {
        {0, 8000, 160, 320, 30},   {8, 8000, 160, 320, 30},  {9, 16000, 160, 640, 20},
        {18, 8000, 20, 320, 5},    {4, 8000, 24, 480, 3},    {102, 16000, 80, 640, 12},
        {101, 16000, 60, 640, 10}, {103, 16000, 40, 640, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pt));
        CAudioEncoder* enc = CreateAudioEncoder(c.pt, 1);
        CAudioDecoder* dec = CreateAudioDecoder(c.pt);
        ASSERT_NE(enc, nullptr);
        ASSERT_NE(dec, nullptr);
        EXPECT_EQ(enc->GetPayloadType(), c.pt);
        EXPECT_EQ(dec->GetPayloadType(), c.pt);
        EXPECT_EQ(enc->GetFrameBytes(), c.pcmBytes);
        const auto in = Tone(c.rate, 400, c.rate, 8000);  // one second
        std::vector<int16_t> out;
        // Whole frames only: G.723.1 fits 33 frames of 240 samples into 8000 and leaves the last
        // 80 unused, while the other codecs divide the second evenly.
        for (size_t at = 0; at + c.pcmBytes / 2 <= in.size(); at += c.pcmBytes / 2) {
            ASSERT_TRUE(enc->PushPcm(in.data() + at, c.pcmBytes));
            const void* frame = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(enc->PopFrame(&frame, &size));
            EXPECT_EQ(size, c.frameBytes);
            // Copied first, because the PopFrame that follows resets frame and size even though it
            // fails.
            const std::vector<uint8_t> coded(static_cast<const uint8_t*>(frame),
                                             static_cast<const uint8_t*>(frame) + size);
            EXPECT_FALSE(enc->PopFrame(&frame, &size));
            EXPECT_EQ(frame, nullptr);
            // G.723.1 is decoded one coder frame per call, the others whole.
            const void* pcm = nullptr;
            uint32_t bytes = 0;
            ASSERT_TRUE(dec->Decode(coded.data(), uint32_t(coded.size()), &pcm, &bytes));
            EXPECT_EQ(bytes, c.pcmBytes);
            const auto* s = static_cast<const int16_t*>(pcm);
            out.insert(out.end(), s, s + bytes / 2);
        }
        // 400 samples allow for a delay of 50 ms at 8000 Hz or 25 ms at 16000 Hz.
        const double snr = BestSnr(in, out, 400);
        std::printf("codec %3d: tone SNR %.1f dB\n", int(c.pt), snr);
        EXPECT_GT(snr, c.minSnr);
        ReleaseAudioEncoder(enc);
        ReleaseAudioDecoder(dec);
    }
}

TEST(AudioCodec, EncoderFramesAssembleFromTheRing) {
    CAudioEncoder* enc = CreateAudioEncoder(102, 1);
    ASSERT_NE(enc, nullptr);
    std::vector<int16_t> pcm(2048, 0);
    const void* frame = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(enc->PushPcm(nullptr, 10));
    EXPECT_FALSE(enc->PushPcm(pcm.data(), 0));
    // One byte short of the 640-byte frame; the single byte pushed next completes it.
    ASSERT_TRUE(enc->PushPcm(pcm.data(), 639));
    EXPECT_FALSE(enc->PopFrame(&frame, &size));
    ASSERT_TRUE(enc->PushPcm(pcm.data(), 1));
    ASSERT_TRUE(enc->PopFrame(&frame, &size));
    EXPECT_EQ(size, 80u);
    // The 4096-byte ring refuses what does not fit, whole.
    ASSERT_TRUE(enc->PushPcm(pcm.data(), 4000));
    // The ring is empty after the pop, so 4000 + 97 is one byte too many, while 96 fills it
    // exactly. That 96 still fits shows that the refused push left nothing behind.
    EXPECT_FALSE(enc->PushPcm(pcm.data(), 97));
    ASSERT_TRUE(enc->PushPcm(pcm.data(), 96));
    int frames = 0;
    while (enc->PopFrame(&frame, &size)) {
        ++frames;
    }
    // 4096 / 640 gives 6 whole frames; the last 256 bytes stay in the ring.
    EXPECT_EQ(frames, 6);
    ReleaseAudioEncoder(enc);
}

TEST(AudioCodec, DecoderGuardsAndG7221SizeSwitches) {
    CAudioDecoder* g711 = CreateAudioDecoder(0);
    std::vector<uint8_t> bytes(4096, 0xFF);
    const void* pcm = nullptr;
    uint32_t n = 0;
    // At two output bytes per input byte, 2049 would need 4098 of the 4096 available; 2048 fits
    // exactly.
    EXPECT_FALSE(g711->Decode(bytes.data(), 2049, &pcm, &n));
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(g711->Decode(bytes.data(), 2048, &pcm, &n));
    EXPECT_EQ(n, 4096u);
    EXPECT_FALSE(g711->Decode(nullptr, 10, &pcm, &n));
    ReleaseAudioDecoder(g711);

    CAudioDecoder* g7221 = CreateAudioDecoder(102);
    // The decoder is made for 32000 bit/s but follows the payload size: 80, 60 and 40 bytes are 20
    // ms at 32000, 24000 and 16000, and it must also switch back.
    for (uint32_t size : {80u, 60u, 40u, 80u}) {
        EXPECT_TRUE(g7221->Decode(bytes.data(), size, &pcm, &n)) << size;
        EXPECT_EQ(n, 640u);
        for (int i = 0; i < 320; ++i) {
            // The two low bits of the decoded samples are expected to be zero, so each one is a
            // multiple of 4.
            ASSERT_EQ(static_cast<const int16_t*>(pcm)[i] & 3, 0);
        }
    }
    // 257 x 16 = 4112 is stopped by the capacity check in Decode; the smaller sizes pass it and
    // are refused further in. 120 bytes would be 48000 bit/s, which the encoder wrapper accepts
    // but this decoder does not.
    for (uint32_t size : {70u, 1u, 79u, 81u, 120u, 257u}) {
        EXPECT_FALSE(g7221->Decode(bytes.data(), size, &pcm, &n)) << size;
        EXPECT_EQ(n, 0u);
    }
    ReleaseAudioDecoder(g7221);

    CAudioDecoder* g729 = CreateAudioDecoder(18);
    EXPECT_FALSE(g729->Decode(bytes.data(), 257, &pcm, &n));
    EXPECT_FALSE(g729->Decode(bytes.data(), 9, &pcm, &n));  // less than one frame
    // Two whole 10-byte frames are decoded, and the 5 bytes left over are ignored.
    EXPECT_TRUE(g729->Decode(bytes.data(), 25, &pcm, &n));
    EXPECT_EQ(n, 320u);
    ReleaseAudioDecoder(g729);

    CAudioDecoder* g723 = CreateAudioDecoder(4);
    CG7231Encoder g723enc(0);
    const std::vector<int16_t> voice(240, 1000);
    uint8_t speech[24] = {0};  // type 0: 24 bytes needed
    uint32_t coded = 0;
    // A real encoder makes the frame so that its header announces 24 bytes; cutting one byte off
    // must then fail.
    ASSERT_TRUE(g723enc.Encode(voice.data(), 480, speech, &coded));
    ASSERT_EQ(coded, 24u);
    EXPECT_FALSE(g723->Decode(speech, 23, &pcm, &n));
    EXPECT_TRUE(g723->Decode(speech, 24, &pcm, &n));
    EXPECT_EQ(n, 480u);
    ReleaseAudioDecoder(g723);
}

// Calls the wrappers directly, without the ring that otherwise hands them exact frames, so their
// own handling of odd sizes shows.
TEST(AudioCodec, WrapperInputRules) {
    CG7221Encoder g7221;
    std::vector<int16_t> pcm(400, 100);
    uint8_t out[2048];
    uint32_t n = 0;
    for (uint32_t bytes : {639u, 641u, 0u, 320u}) {
        EXPECT_FALSE(g7221.Encode(pcm.data(), bytes, out, &n)) << bytes;
    }
    EXPECT_TRUE(g7221.Encode(pcm.data(), 640, out, &n));
    EXPECT_EQ(n, 80u);
    // 16400 lies within the range but is not a multiple of 800; 48800 is a multiple but lies above
    // 48000.
    for (int rate : {15999, 16400, 48800, 0, 32001}) {
        EXPECT_FALSE(g7221.SetBitRate(rate)) << rate;
    }
    for (int rate : {16000, 16800, 24000, 47200, 48000}) {
        ASSERT_TRUE(g7221.SetBitRate(rate)) << rate;
        EXPECT_TRUE(g7221.Encode(pcm.data(), 640, out, &n));
        // A 20 ms frame holds rate / 50 bits, hence rate / 400 bytes: 47200 gives 118.
        EXPECT_EQ(n, uint32_t(rate / 400));
    }

    CG722Encoder g722(56000);
    // At 56000 bit/s each pair of samples gives 7 bits. 16 bytes are 4 pairs, 28 bits, which is no
    // whole number of bytes; 32 bytes give 56 bits, 7 bytes.
    EXPECT_FALSE(g722.Encode(pcm.data(), 16, out, &n));
    EXPECT_TRUE(g722.Encode(pcm.data(), 32, out, &n));
    EXPECT_EQ(n, 7u);
    CG722Encoder g722_64(64000);
    // 6 bytes are 3 samples, which do not form pairs.
    EXPECT_FALSE(g722_64.Encode(pcm.data(), 6, out, &n));
    EXPECT_TRUE(g722_64.Encode(pcm.data(), 8, out, &n));
    EXPECT_EQ(n, 2u);

    CG711Encoder g711(0);
    // The odd last byte is dropped: 3 samples, 3 coded bytes.
    EXPECT_TRUE(g711.Encode(pcm.data(), 7, out, &n));
    EXPECT_EQ(n, 3u);

    CG729aEncoder g729;
    // One 160-byte frame is coded and the other 10 bytes are ignored; 150 bytes hold no whole
    // frame and fail.
    EXPECT_TRUE(g729.Encode(pcm.data(), 170, out, &n));
    EXPECT_EQ(n, 10u);
    EXPECT_FALSE(g729.Encode(pcm.data(), 150, out, &n));

    CG7231Encoder g723(1);
    // One sample short of the 480-byte frame.
    EXPECT_FALSE(g723.Encode(pcm.data(), 478, out, &n));
}
