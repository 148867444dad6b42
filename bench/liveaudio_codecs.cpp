// Encode and decode time of one 20 ms frame (30 ms for G.723.1) per codec. A run in which
// the encoder gives no frame for a frame's worth of samples, or the decoder refuses a frame
// of its own encoder, fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "liveaudio/client/AudioCodec.h"

namespace {

// The seed is fixed and the arithmetic wraps in 32 bits, so each call with the same rate gives the
// same samples and runs can be compared.
std::vector<int16_t> Signal(uint32_t rate) {
    std::vector<int16_t> v(rate);  // one second: a warbling tone with noise
    uint32_t seed = 1;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const double t = double(i) / rate;
        // The noise lies between -500 and 499 and the tone within 6000 either way, so a sample
        // stays within 6500 and fits int16_t.
        v[i] = int16_t(6000 * std::sin(2 * M_PI * (300 + 200 * std::sin(2 * M_PI * 3 * t)) * t) +
                       int((seed >> 16) % 1000) - 500);
    }
    return v;
}

void Encode(benchmark::State& state) {
    const auto pt = uint8_t(state.range(0));
    CAudioEncoder* enc = CreateAudioEncoder(pt, 0);
    const auto pcm = Signal(enc->GetSampleRate());
    const uint32_t frame = enc->GetFrameBytes();
    size_t at = 0;
    size_t failed = 0;
    for (auto _ : state) {
        // The position `at` counts bytes while pcm counts samples, hence the halving. With 8,000
        // samples and 320-byte frames, 50 frames fit; at 16,000 the end would be sample 8,160, so
        // it starts over. A remainder shorter than a frame is never pushed.
        if ((at + frame) / 2 > pcm.size()) {
            at = 0;
        }
        const bool pushed = enc->PushPcm(pcm.data() + at / 2, frame);
        at += frame;
        const void* out = nullptr;
        uint32_t size = 0;
        // The && chain binds tighter than ?:, so a frame counts as failed when any of the three
        // conditions is false, and PopFrame is not called after a refused push.
        failed += pushed && enc->PopFrame(&out, &size) && size > 0 ? 0 : 1;
        benchmark::DoNotOptimize(out);
    }
    if (failed > 0) {
        state.SkipWithError((std::to_string(failed) + " frames not encoded").c_str());
    }
    // kIsRate divides by the measured time: 1,000 frames of 20 ms are 20 seconds of audio, and
    // coding them in 0.02 s gives 1000.
    state.counters["x_realtime"] = benchmark::Counter(
        double(state.iterations()) * enc->GetFrameMs() / 1000.0, benchmark::Counter::kIsRate);
    ReleaseAudioEncoder(enc);
}

void Decode(benchmark::State& state) {
    const auto pt = uint8_t(state.range(0));
    CAudioEncoder* enc = CreateAudioEncoder(pt, 0);
    CAudioDecoder* dec = CreateAudioDecoder(pt);
    const auto pcm = Signal(enc->GetSampleRate());
    const uint32_t frame = enc->GetFrameBytes();
    // Encoding everything beforehand keeps the encoder out of the timed loop. The bytes are
    // copied, so a later push cannot change a frame already collected.
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; (at + frame) / 2 <= pcm.size(); at += frame) {
        (void)enc->PushPcm(pcm.data() + at / 2, frame);
        const void* out = nullptr;
        uint32_t size = 0;
        if (enc->PopFrame(&out, &size)) {
            frames.emplace_back(static_cast<const uint8_t*>(out),
                                static_cast<const uint8_t*>(out) + size);
        }
    }
    // An empty list would make the modulo in the timed loop divide by zero. This early return has
    // to release both codecs itself.
    if (frames.empty()) {
        state.SkipWithError("the encoder gave no frame");
        ReleaseAudioEncoder(enc);
        ReleaseAudioDecoder(dec);
        return;
    }
    size_t i = 0;
    size_t failed = 0;
    for (auto _ : state) {
        // Frames are decoded in the order they were encoded, and after the last one the same
        // decoder goes on with the first without a reset.
        const auto& f = frames[i++ % frames.size()];
        const void* out = nullptr;
        uint32_t bytes = 0;
        failed += dec->Decode(f.data(), uint32_t(f.size()), &out, &bytes) && bytes > 0 ? 0 : 1;
        benchmark::DoNotOptimize(out);
    }
    if (failed > 0) {
        state.SkipWithError((std::to_string(failed) + " frames not decoded").c_str());
    }
    state.counters["x_realtime"] = benchmark::Counter(
        double(state.iterations()) * enc->GetFrameMs() / 1000.0, benchmark::Counter::kIsRate);
    ReleaseAudioEncoder(enc);
    ReleaseAudioDecoder(dec);
}

// 0 G.711 mu-law, 8 A-law, 9 G.722, 18 G.729A, 4 G.723.1, 102/101/103 G.722.1 32/24/16 kbit/s.
#define CODECS ->Arg(0)->Arg(8)->Arg(9)->Arg(18)->Arg(4)->Arg(102)->Arg(101)->Arg(103)
BENCHMARK(Encode) CODECS;
BENCHMARK(Decode) CODECS;

}  // namespace

FL_BENCHMARK_MAIN();
