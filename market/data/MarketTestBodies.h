// Bodies of the market packets as the service sends them, for the market tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace market_test {

struct Bar {
    float high, low, open, last;
    int64_t time;
};

inline void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void put64(std::vector<uint8_t>& b, uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void putF(std::vector<uint8_t>& b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(b, u);
}
inline void putText(std::vector<uint8_t>& b, const std::string& s) {
    // Resized and copied rather than inserted: GCC 12 at -O3 takes an insert after push_backs
    // for a write past the end (a false -Wstringop-overflow).
    if (s.empty()) return;
    const size_t at = b.size();
    b.resize(at + s.size());
    std::memcpy(b.data() + at, s.data(), s.size());
}

inline std::vector<uint8_t> klineReply(const std::vector<Bar>& bars,
                                       const std::string& code = "PMAU") {
    std::vector<uint8_t> b{0};
    put16(b, uint16_t(code.size()));
    putText(b, code);
    b.push_back(0);
    put32(b, uint32_t(bars.size()));
    for (const Bar& bar : bars) {
        putF(b, bar.high);
        putF(b, bar.low);
        putF(b, bar.open);
        putF(b, bar.last);
        put64(b, uint64_t(bar.time));
    }
    return b;
}

// Daily bars from 2014-01-01 on, prices rising by 0.1 a bar (day numbers roll over in the
// month field only; the times just need to be distinct and increasing).
inline std::vector<Bar> bars(int count, int64_t firstTime = 201401010000, float base = 10) {
    std::vector<Bar> out;
    for (int i = 0; i < count; ++i) {
        const float p = base + 0.1f * float(i % 50);
        out.push_back({p + 0.5f, p - 0.5f, p - 0.2f, p, firstTime + int64_t(i) * 10000});
    }
    return out;
}

// Daily bars on real calendar days from 2014-01-01 (28 a month), a deterministic walk that
// rises and falls, for pictures and benchmarks.
inline std::vector<Bar> walk(int count, float start = 14) {
    std::vector<Bar> out;
    float p = start;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float step = (float((seed >> 16) % 1000) / 1000.0f - 0.5f) * 0.6f;
        const float open = p;
        p = std::max(1.0f, p + step);
        const float hi = std::max(open, p) + float((seed >> 8) % 30) / 100.0f;
        const float lo = std::min(open, p) - float((seed >> 4) % 30) / 100.0f;
        const int64_t month = 1 + (i / 28) % 12, day = 1 + i % 28, year = 2014 + i / 336;
        out.push_back({hi, lo, open, p, ((year * 100 + month) * 100 + day) * 10000});
    }
    return out;
}

inline std::vector<uint8_t> liveBar(const std::string& json, const std::string& cycle = "6") {
    std::vector<uint8_t> b;
    put16(b, uint16_t(cycle.size()));
    putText(b, cycle);
    put16(b, 0);
    put16(b, uint16_t(json.size()));
    putText(b, json);
    return b;
}

inline std::vector<uint8_t> chartCommand(int32_t room, int32_t seq, const std::string& json,
                                         const std::string& note = "") {
    std::vector<uint8_t> b;
    put32(b, 0);
    put32(b, uint32_t(room));
    put32(b, uint32_t(note.size()));
    putText(b, note);
    put32(b, uint32_t(seq));
    put32(b, uint32_t(json.size()));
    putText(b, json);
    return b;
}

}  // namespace market_test
