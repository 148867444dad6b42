// Constant tables of our G.722.1 coder, built once on first use: the quantiser
// of each category (step, dead zone, largest index, vector size), the decoded
// value of each index, the prefix codes of the differential region powers and
// of the vector indices, and the expected bits of a region per category. The
// codes are canonical Huffman codes of a Laplacian model of the coefficients.
#pragma once

#include <cstdint>

namespace g722_1 {

constexpr int kRegions = 14;
constexpr int kRegionSize = 20;
constexpr int kCodedCoefs = kRegions * kRegionSize;  // 280 (0 to 7 kHz)
constexpr int kCategories = 8;                       // 7: no bits, noise only
constexpr int kCategorisations = 16;                 // chosen by 4 control bits
constexpr int kControlBits = 4;
constexpr int kMinPowerIndex = -8;
constexpr int kMaxPowerIndex = 31;
constexpr int kRegion0Bias = 7;  // region 0's index + 7 is sent in 5 bits
constexpr int kMinRegion0Index = -7;
constexpr int kMaxRegion0Index = 24;
constexpr int kDiffMin = -12;
constexpr int kDiffMax = 11;

// A canonical prefix code over n symbols. Decode with Decode(), reading bits.
struct PrefixCode {
    int symbols = 0;
    uint8_t length[640] = {};  // bits of each symbol's code
    uint32_t code[640] = {};   // code value, right-aligned
    // Canonical decoding tables by length.
    uint32_t firstCode[33] = {};
    int firstIndex[33] = {};
    int count[33] = {};
    uint16_t sorted[640] = {};
    int maxLength = 0;
};

struct CategoryInfo {
    float step;       // quantiser step in region rms
    float deadZone;   // rounding offset of the magnitude quantiser
    int maxBin;       // largest magnitude index
    int vectorSize;   // coefficients per vector
    int vectors;      // vectors per region (x vectorSize = 20)
    float noise;      // noise fill for zero coefficients, in region rms
    float value[14];  // decoded magnitude of each index, in region rms
};

struct Tables {
    CategoryInfo category[kCategories];
    PrefixCode powerCode;                            // symbols: diff - kDiffMin (24)
    PrefixCode vectorCode[kCategories - 1];          // symbols: vector index
    int expectedBits[kCategories];                   // per region
    float rms[kMaxPowerIndex - kMinPowerIndex + 1];  // region rms of each power index
};

const Tables& GetTables();

inline float PowerIndexToRms(int index) {
    return GetTables().rms[index - kMinPowerIndex];
}

}  // namespace g722_1
