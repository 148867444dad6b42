// Decoding a 7 KB quote list in each body form (text and binary) into quote records.
// Goal: >= 200 MB/s in either form. A run that does not read every record fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "market/data/LiveTradeDataHelper.h"

namespace {

// Appends v high byte first, whatever the host's byte order: 10001 (0x2711) goes in as 00 00 27
// 11.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A body and the number of quote records it holds.
struct Body {
    std::vector<uint8_t> bytes;
    size_t records = 0;
};

// Builds a 4-byte big-endian text length followed by records that each end in ';'. The target must
// be at least 4, since target - 4 is unsigned and would wrap.
Body textBody(size_t target) {
    std::string text;
    size_t records = 0;
    for (int i = 0; text.size() < target - 4; ++i) {
        char rec[256];
        std::snprintf(rec, sizeof rec,
                      "1,%d,PM%03d,现货黄金%d,1418610600,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,"
                      "%d,%d,%d;",
                      i, i, i, 250.5 + i, 251.0 + i, 249.0 + i, 250.0 + i, 249.5 + i, 250.4 + i,
                      250.6 + i, 250.2 + i, 1000 + i, 20000 + i, 3000 + i);
        // Tested before appending, so the text ends on a whole record and the body, prefix
        // included, stays within target: for 7168 bytes the text may take 7164.
        if (text.size() + std::strlen(rec) > target - 4) break;
        text += rec;
        ++records;
    }
    // Sized first: GCC 12 at -O3 takes an insert after push_backs for a write past the end.
    std::vector<uint8_t> b(4 + text.size());
    // The shifts run 24, 16, 8, 0, so a text of 7000 bytes (0x1B58) gets the prefix 00 00 1B 58.
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(uint32_t(text.size()) >> (24 - 8 * i));
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return {std::move(b), records};
}

Body binaryBody(size_t target) {
    std::vector<uint8_t> b;
    size_t records = 0;
    put32(b, 1);
    // records goes up only after a pass has written its whole record, so the break below leaves it
    // at the number of complete ones.
    for (int i = 0;; ++i, ++records) {
        const std::string kind = "PM" + std::to_string(i);
        const std::string name = "现货黄金" + std::to_string(i);
        // 60 is the fixed part of a record: 4 for the leading word, 2 + 2 for the string lengths,
        // 4 + 4 for the two words after the name and 11 x 4 for the floats.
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
            // Copies the float's bit pattern, where a cast would convert the value: 250.5 becomes
            // 0x437A8000 and is written as 43 7A 80 00.
            std::memcpy(&u, &f, 4);
            put32(b, u);
        }
    }
    return {std::move(b), records};
}

void BM_QuoteListText(benchmark::State& state) {
    const Body body = textBody(7 * 1024);
    LiveTradeDataHelper h;
    bool read = true;
    for (auto _ : state) {
        h.clearKinds();
        // The parse stands left of && so that it still runs after a failed pass; one failure keeps
        // read false to the end.
        read = h.parsePackageWithData(body.bytes) && read;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.bytes.size()));
    state.counters["records"] = double(h.kinds->count());
    // The count is compared as well, so a parse that returns true but drops records also fails the
    // run.
    if (!read || h.kinds->count() != body.records)
        state.SkipWithError(("read " + std::to_string(h.kinds->count()) + " of " +
                             std::to_string(body.records) + " records")
                                .c_str());
}
BENCHMARK(BM_QuoteListText);

void BM_QuoteListBinary(benchmark::State& state) {
    const Body body = binaryBody(7 * 1024);
    LiveTradeDataHelper h;
    bool read = true;
    for (auto _ : state) {
        // Clearing is part of each timed pass, so its cost counts towards the reported rate.
        h.clearKinds();
        read = h.parseDataPackageWithData(body.bytes) && read;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.bytes.size()));
    state.counters["records"] = double(h.kinds->count());
    if (!read || h.kinds->count() != body.records)
        state.SkipWithError(("read " + std::to_string(h.kinds->count()) + " of " +
                             std::to_string(body.records) + " records")
                                .c_str());
}
BENCHMARK(BM_QuoteListBinary);

}  // namespace

FL_BENCHMARK_MAIN();
