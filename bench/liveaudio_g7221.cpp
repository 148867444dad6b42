// G.722.1 decode and encode time of one 20 ms frame on the speech test vectors
// (liveaudio/client/testdata/g7221), by bit rate. x_realtime: audio seconds per
// second of work (decode at 32000 bit/s is the live audio's path).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "liveaudio/client/G722_1Coder.h"

namespace {

constexpr int kFrame = 320;

std::vector<uint8_t> ReadVector(const std::string& name) {
    std::ifstream file(std::string(FL_SOURCE_DIR) + "/liveaudio/client/testdata/g7221/" + name,
                       std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void Decode(benchmark::State& state) {
    const int rate = int(state.range(0));
    const std::vector<uint8_t> bits = ReadVector("enc" + std::to_string(rate / 1000) + ".bit");
    CG7221DecoderState dec;
    if (!dec.SetBitRate(rate) || bits.size() < dec.GetBytesPerFrame()) {
        state.SkipWithError("no test vector");
        return;
    }
    const size_t frameBytes = dec.GetBytesPerFrame();
    const size_t frames = bits.size() / frameBytes;
    int16_t out[kFrame];
    size_t f = 0;
    for (auto _ : state) {
        dec.DecodeFrame(bits.data() + f * frameBytes, out);
        benchmark::DoNotOptimize(out);
        f = f + 1 == frames ? 0 : f + 1;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
}

void Encode(benchmark::State& state) {
    const int rate = int(state.range(0));
    const std::vector<uint8_t> bytes = ReadVector("input.raw");
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    CG7221EncoderState enc;
    if (!enc.SetBitRate(rate) || pcm.size() < kFrame) {
        state.SkipWithError("no test vector");
        return;
    }
    const size_t frames = pcm.size() / kFrame;
    uint8_t out[120];
    size_t f = 0;
    for (auto _ : state) {
        enc.EncodeFrame(pcm.data() + f * kFrame, out);
        benchmark::DoNotOptimize(out);
        f = f + 1 == frames ? 0 : f + 1;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * 0.02, benchmark::Counter::kIsRate);
}

BENCHMARK(Decode)->Arg(32000)->Arg(24000)->Arg(16000);
BENCHMARK(Encode)->Arg(32000)->Arg(24000)->Arg(16000);

}  // namespace

FL_BENCHMARK_MAIN();
