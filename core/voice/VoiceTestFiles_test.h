// Test helpers of the voice tests: PCM and WAV files of a tone, file reading.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace voicetest {

// Sample i is amplitude·sin(2π·hz·i/rate), cut toward zero by the cast. count is in frames: each
// value is repeated for every channel, so 100 frames of stereo give 200 samples. The cast does not
// clamp, so amplitude must stay within 32767.
inline std::vector<int16_t> tone(size_t count, int rate = 8000, double hz = 440.0,
                                 double amplitude = 12000.0, int channels = 1) {
    std::vector<int16_t> out;
    out.reserve(count * size_t(channels));
    for (size_t i = 0; i < count; ++i) {
        auto v = int16_t(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

// Low byte first. Going through uint16_t splits a negative sample into its two's complement bytes:
// -2 is 0xFFFE and gives FE, FF.
inline std::vector<uint8_t> leBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s)));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A 16-bit PCM WAV file.
inline void writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate,
                     int channels) {
    std::vector<uint8_t> data = leBytes(samples);
    // The 44 header bytes, with format 1 (PCM) and 16 bits per sample already in place; the zeros
    // at the other fields are patched below.
    std::vector<uint8_t> h = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                              'E', 'f', 'm', 't', ' ', 16,  0,   0, 0,   1,   0,
                              0,   0,   0,   0,   0,   0,   0,   0, 0,   0,   0,
                              0,   16,  0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    auto le = [&h](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    le(4, uint32_t(36 + data.size()), 4);
    le(22, uint32_t(channels), 2);
    le(24, uint32_t(rate), 4);
    // Bytes per second: 8000 Hz mono gives 16000.
    le(28, uint32_t(rate * channels * 2), 4);
    le(32, uint32_t(channels * 2), 2);
    le(40, uint32_t(data.size()), 4);
    h.insert(h.end(), data.begin(), data.end());
    writeFile(path, h);
}

// Sums the squares in double, so loud samples cannot overflow; no samples give 0 instead of a
// division by zero.
inline double rms(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

}  // namespace voicetest
