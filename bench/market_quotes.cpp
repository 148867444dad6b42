// Decoding a 7 KB quote list in each body form (text and binary) into quote records.
// Goal: >= 200 MB/s in either form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "market/data/LiveTradeDataHelper.h"

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

std::vector<uint8_t> textBody(size_t target) {
    std::string text;
    for (int i = 0; text.size() < target - 4; ++i) {
        char rec[256];
        std::snprintf(rec, sizeof rec,
                      "1,%d,PM%03d,现货黄金%d,1418610600,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,"
                      "%d,%d,%d;",
                      i, i, i, 250.5 + i, 251.0 + i, 249.0 + i, 250.0 + i, 249.5 + i, 250.4 + i,
                      250.6 + i, 250.2 + i, 1000 + i, 20000 + i, 3000 + i);
        if (text.size() + std::strlen(rec) > target - 4) break;
        text += rec;
    }
    // Sized first: GCC 12 at -O3 takes an insert after push_backs for a write past the end.
    std::vector<uint8_t> b(4 + text.size());
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(uint32_t(text.size()) >> (24 - 8 * i));
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
}

std::vector<uint8_t> binaryBody(size_t target) {
    std::vector<uint8_t> b;
    put32(b, 1);
    for (int i = 0;; ++i) {
        const std::string kind = "PM" + std::to_string(i);
        const std::string name = "现货黄金" + std::to_string(i);
        if (b.size() + 60 + kind.size() + name.size() > target) break;
        put32(b, 10001);
        put16(b, uint16_t(kind.size()));
        b.insert(b.end(), kind.begin(), kind.end());
        put16(b, uint16_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        put32(b, 0);
        put32(b, 1418610600);
        for (int k = 0; k < 11; ++k) {
            float f = 250.5f + float(k);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(b, u);
        }
    }
    return b;
}

void BM_QuoteListText(benchmark::State& state) {
    const auto body = textBody(7 * 1024);
    LiveTradeDataHelper h;
    for (auto _ : state) {
        h.clearKinds();
        benchmark::DoNotOptimize(h.parsePackageWithData(body));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    state.counters["records"] = double(h.kinds->count());
}
BENCHMARK(BM_QuoteListText);

void BM_QuoteListBinary(benchmark::State& state) {
    const auto body = binaryBody(7 * 1024);
    LiveTradeDataHelper h;
    for (auto _ : state) {
        h.clearKinds();
        benchmark::DoNotOptimize(h.parseDataPackageWithData(body));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    state.counters["records"] = double(h.kinds->count());
}
BENCHMARK(BM_QuoteListBinary);

}  // namespace

FL_BENCHMARK_MAIN();
