// Cutting server packets (100-byte bodies) from a receive buffer that is fed
// in 64 KiB reads, against memcpy of the same reads, over 1 GiB per run.
// Goal: cutting at >= 25 % of memcpy's rate. A run that does not cut every packet
// of the stream, or leaves bytes over, fails.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchMain.h"
#include "core/net/ReceiveBuffer.h"
#include "core/net/UtilsPacket.h"

namespace {

constexpr size_t kRead = 64 * 1024;
constexpr size_t kBody = 100;
constexpr size_t kPacket = 24 + kBody;
// 31 reads of 64 KiB hold a whole number of 124-byte packets (124 = 4 x 31),
// so the stream is this block repeated.
constexpr size_t kBlock = kRead * 31;
// 529 blocks: just over 1 GiB, ending on a packet boundary.
constexpr size_t kTotal = kBlock * 529;
constexpr size_t kPackets = kTotal / kPacket;

std::vector<uint8_t> makeBlock() {
    std::vector<uint8_t> block(kBlock);
    for (size_t at = 0; at < kBlock; at += kPacket) {
        uint8_t* p = block.data() + at;
        const uint8_t header[24] = {0xCA, 0xFE, 0xBA, 0xBE,      254,       0,    0, 0,
                                    1,    0,    0,    0,         kBody + 9, 1,    0, 0,
                                    0,    0,    0,    kBody + 8, 0x27,      0x15, 0, 0};
        std::memcpy(p, header, sizeof header);
        for (size_t i = 0; i < kBody; ++i) p[24 + i] = uint8_t(at + i);
    }
    return block;
}

// As the links cut: each packet a view into the receive buffer.
void BM_CutPackets(benchmark::State& state) {
    const std::vector<uint8_t> block = makeBlock();
    size_t packets = 0;
    for (auto _ : state) {
        const size_t before = packets;
        ReceiveBuffer buffer(10);
        for (size_t done = 0; done < kTotal; done += kRead) {
            buffer.append(block.data() + done % kBlock, kRead);
            for (;;) {
                Utils::CutView cut = Utils::cutPacket(buffer, Utils::LinkRules::Main);
                if (cut.status != Utils::CutStatus::Package) break;
                benchmark::DoNotOptimize(cut.packet.body.data());
                ++packets;
            }
        }
        if (!buffer.empty()) state.SkipWithError("bytes left over");
        if (packets - before != kPackets) state.SkipWithError("not every packet was cut");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    state.counters["packets"] = double(packets) / double(state.iterations());
}

// Each packet copied out into a DataPackage of its own (Utils::cutPackage).
void BM_CutOwnedPackages(benchmark::State& state) {
    const std::vector<uint8_t> block = makeBlock();
    size_t packets = 0;
    for (auto _ : state) {
        const size_t before = packets;
        ReceiveBuffer buffer(10);
        for (size_t done = 0; done < kTotal; done += kRead) {
            buffer.append(block.data() + done % kBlock, kRead);
            for (;;) {
                Utils::CutResult cut = Utils::cutPackage(buffer, Utils::LinkRules::Main);
                if (cut.status != Utils::CutStatus::Package) break;
                benchmark::DoNotOptimize(cut.package->m_body.data());
                ++packets;
            }
        }
        if (!buffer.empty()) state.SkipWithError("bytes left over");
        if (packets - before != kPackets) state.SkipWithError("not every packet was cut");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    state.counters["packets"] = double(packets) / double(state.iterations());
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> block = makeBlock();
    std::vector<uint8_t> target(kRead);
    for (auto _ : state) {
        for (size_t done = 0; done < kTotal; done += kRead) {
            std::memcpy(target.data(), block.data() + done % kBlock, kRead);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

}  // namespace

BENCHMARK(BM_CutPackets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutOwnedPackages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->Iterations(3);
FL_BENCHMARK_MAIN();
