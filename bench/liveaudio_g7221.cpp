// G.722.1 decode and encode time of one 20 ms frame on the speech test vectors
// (liveaudio/client/testdata/g7221), by bit rate. x_realtime: audio seconds per
// second of work (decode at 32000 bit/s is the live audio's path). Before timing,
// each run codes the whole vector from reset and compares it with the reference
// frames (dec*.raw for the decoder, enc*.bit for the encoder): a frame that is not
// the same fails the run.
#include <benchmark/benchmark.h>

#include <algorithm>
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

std::vector<int16_t> ReadPcm(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadVector(name);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return pcm;
}

// The frames of the vector a fresh decoder does not decode to the reference output
// (every frame when the two do not hold the same number of frames).
size_t FramesDecodedWrongly(int rate, const std::vector<uint8_t>& bits) {
    const std::vector<int16_t> expected = ReadPcm("dec" + std::to_string(rate / 1000) + ".raw");
    CG7221DecoderState dec;
    if (!dec.SetBitRate(rate)) return 1;
    const size_t frameBytes = dec.GetBytesPerFrame();
    const size_t frames = bits.size() / frameBytes;
    if (frames == 0 || expected.size() != frames * kFrame) return frames + 1;
    size_t wrong = 0;
    for (size_t f = 0; f < frames; ++f) {
        int16_t out[kFrame];
        dec.DecodeFrame(bits.data() + f * frameBytes, out);
        wrong += std::equal(out, out + kFrame, expected.begin() + long(f * kFrame)) ? 0 : 1;
    }
    return wrong;
}

// The frames of the input a fresh encoder does not encode to the reference bits.
size_t FramesEncodedWrongly(int rate, const std::vector<int16_t>& pcm) {
    const std::vector<uint8_t> expected = ReadVector("enc" + std::to_string(rate / 1000) + ".bit");
    CG7221EncoderState enc;
    if (!enc.SetBitRate(rate)) return 1;
    const size_t frameBytes = enc.GetBytesPerFrame();
    const size_t frames = pcm.size() / kFrame;
    if (frames == 0 || expected.size() != frames * frameBytes) return frames + 1;
    size_t wrong = 0;
    for (size_t f = 0; f < frames; ++f) {
        uint8_t out[120];
        enc.EncodeFrame(pcm.data() + f * kFrame, out);
        wrong += std::equal(out, out + frameBytes, expected.begin() + long(f * frameBytes)) ? 0 : 1;
    }
    return wrong;
}

void Decode(benchmark::State& state) {
    const int rate = int(state.range(0));
    const std::vector<uint8_t> bits = ReadVector("enc" + std::to_string(rate / 1000) + ".bit");
    CG7221DecoderState dec;
    if (!dec.SetBitRate(rate) || bits.size() < dec.GetBytesPerFrame()) {
        state.SkipWithError("no test vector");
        return;
    }
    if (const size_t wrong = FramesDecodedWrongly(rate, bits)) {
        state.SkipWithError(
            (std::to_string(wrong) + " frames decoded unlike the reference").c_str());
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
    const std::vector<int16_t> pcm = ReadPcm("input.raw");
    CG7221EncoderState enc;
    if (!enc.SetBitRate(rate) || pcm.size() < kFrame) {
        state.SkipWithError("no test vector");
        return;
    }
    if (const size_t wrong = FramesEncodedWrongly(rate, pcm)) {
        state.SkipWithError(
            (std::to_string(wrong) + " frames encoded unlike the reference").c_str());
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
