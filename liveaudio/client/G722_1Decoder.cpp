// The decoder half of G722_1Coder.h.
#include <cstring>

#include "liveaudio/client/G722_1Categorize.h"
#include "liveaudio/client/G722_1Coder.h"
#include "liveaudio/client/G722_1Mlt.h"
#include "liveaudio/client/G722_1Ops.h"
#include "liveaudio/client/G722_1Tables.h"

using namespace g722_1;

namespace {

bool ValidBitRate(int bitRate) {
    return bitRate >= 16000 && bitRate <= 48000 && (bitRate - 16000) % 800 == 0;
}

// Bits from the top of each 16-bit word (stored low byte first); never reads
// past the frame's bits.
class BitReader {
  public:
    BitReader(const uint8_t* in, int bits) : m_in(in), m_left(bits) {}
    int Left() const { return m_left; }
    // The caller checks Left() first.
    int Bit() {
        --m_left;
        const int bit = (m_in[(m_pos >> 3) ^ 1] >> (7 - (m_pos & 7))) & 1;
        ++m_pos;
        return bit;
    }
    // n bits, most significant first; ones past the end.
    int Bits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            v = (v << 1) | (m_left > 0 ? Bit() : 1);
        }
        return v;
    }
    // Walks a code tree ([node][bit] -> next node, or minus the symbol at a
    // leaf); -1 when the bits run out first.
    int Symbol(const int16_t (*tree)[2]) {
        int node = 0;
        do {
            if (m_left <= 0) {
                return -1;
            }
            node = tree[node][Bit()];
        } while (node > 0);
        return -node;
    }

  private:
    const uint8_t* m_in;
    int m_left;
    int m_pos = 0;
};

// The standard-deviation index of region power p in a frame of block shift s.
inline int StdIndex(int p, int shift) {
    return p + kRegionPowerTableNumNegatives + 2 * shift;
}

// The block shift of a frame: as large as keeps the regions' standard
// deviations (and their sum) in range.
int MagShift(const int* power) {
    int sum = 0;
    int top = 0;
    for (int r = 0; r < kRegions; ++r) {
        const int i = power[r] + kRegionPowerTableNumNegatives;
        sum = Sat16(sum + kIntRegionStandardDeviationTable[i]);
        top = i > top ? i : top;
    }
    int shift = 9;
    while (shift >= 0 && (sum >= 8 || top > 28)) {
        --shift;
        sum >>= 1;
        top -= 2;
    }
    return shift;
}

}  // namespace

CG7221DecoderState::CG7221DecoderState() {
    (void)SetBitRate(32000);
}

bool CG7221DecoderState::SetBitRate(int bitRate) {
    if (!ValidBitRate(bitRate)) {
        return false;
    }
    m_bitRate = bitRate;
    std::memset(m_oldSamples, 0, sizeof(m_oldSamples));
    std::memset(m_oldCoefs, 0, sizeof(m_oldCoefs));
    m_oldMagShift = 0;
    m_lastFailed = false;
    std::memcpy(m_seeds, kRandomSeedInit, sizeof(m_seeds));
    return true;
}

int16_t CG7221DecoderState::NextRandom() {
    int16_t word = int16_t(uint16_t(m_seeds[0]) + uint16_t(m_seeds[3]));
    if (word < 0) {
        ++word;
    }
    m_seeds[3] = m_seeds[2];
    m_seeds[2] = m_seeds[1];
    m_seeds[1] = m_seeds[0];
    m_seeds[0] = word;
    return word;
}

bool CG7221DecoderState::ReadFrame(const uint8_t* in, int16_t* coefs, int* magShift) {
    BitReader reader(in, m_bitRate / 50);

    // Envelope.
    int power[kRegions];
    power[0] = reader.Bits(5) - kEsfAdjustmentToRmsIndex;
    bool inRange = true;
    for (int r = 1; r < kRegions; ++r) {
        const int symbol = reader.Symbol(kDifferentialRegionPowerDecoderTree[r]);
        power[r] = power[r - 1] + (symbol < 0 ? 0 : symbol) + kDrpDiffMin;
    }
    for (int r = 0; r < kRegions; ++r) {
        const int coded = power[r] + kEsfAdjustmentToRmsIndex;
        inRange = inRange && coded >= -8 && coded <= 31;
    }
    if (!inRange || reader.Left() < kControlBits) {
        return false;
    }
    const int shift = MagShift(power);
    *magShift = shift;

    // Categories.
    const int available = reader.Left() - kControlBits;
    const int control = reader.Bits(kControlBits);
    int categories[kRegions];
    int balances[kCategorisations - 1];
    Categorize(available, power, categories, balances);
    for (int i = 0; i < control; ++i) {
        if (balances[i] >= 0) {
            ++categories[balances[i]];
        }
    }

    // Coefficients of the categories that carry them.
    std::memset(coefs, 0, sizeof(int16_t) * kFrameSize);
    bool ranOut = false;
    for (int r = 0; r < kRegions && !ranOut; ++r) {
        const int c = categories[r];
        if (c >= kCategories - 1) {
            continue;
        }
        const int deviation = kIntRegionStandardDeviationTable[StdIndex(power[r], shift)];
        const int dim = kVectorDimension[c];
        const int radix = kMaxBin[c] + 1;
        int16_t* out = coefs + r * kRegionCoefs;
        for (int v = 0; v < kNumberOfVectors[c]; ++v, out += dim) {
            int index = reader.Symbol(kMltDecoderTree[c]);
            if (index < 0) {
                ranOut = true;
                break;
            }
            int magnitude[5];
            int nonZero = 0;
            for (int j = dim - 1; j >= 0; --j) {
                const int q = (index * kMaxBinPlusOneInverse[c]) >> 15;
                magnitude[j] = index - q * radix;
                index = q;
                nonZero += magnitude[j] != 0 ? 1 : 0;
            }
            if (reader.Left() < nonZero) {
                ranOut = true;
                break;
            }
            const int signs = reader.Bits(nonZero);
            int bit = nonZero - 1;
            for (int j = 0; j < dim; ++j) {
                int value = (deviation * kMltQuantCentroid[c][magnitude[j]]) >> 12;
                // Sign bits go to the values that came out non-zero.
                if (value != 0) {
                    if (((signs >> bit) & 1) == 0) {
                        value = -value;
                    }
                    --bit;
                }
                out[j] = int16_t(value);
            }
        }
        if (ranOut) {
            for (int rest = r; rest < kRegions; ++rest) {
                categories[rest] = kCategories - 1;
            }
        }
    }

    // Noise in place of the coefficients that were not sent.
    for (int r = 0; r < kRegions; ++r) {
        const int c = categories[r];
        if (c < 5) {
            continue;
        }
        const int deviation = kIntRegionStandardDeviationTable[StdIndex(power[r], shift)];
        const int16_t level = Sat16((deviation * kNoiseFillFactor[c - 5]) >> 15);
        int16_t* out = coefs + r * kRegionCoefs;
        for (int half = 0; half < 2; ++half, out += kRegionCoefs / 2) {
            int word = NextRandom();
            for (int j = 0; j < kRegionCoefs / 2; ++j) {
                if (c == kCategories - 1 || out[j] == 0) {
                    out[j] = (word & 1) != 0 ? level : int16_t(-level);
                    word >>= 1;
                }
            }
        }
    }

    // What is left must be fill; running out is only allowed at the last control.
    if (ranOut) {
        return control == kCategorisations - 1;
    }
    while (reader.Left() > 0) {
        if (reader.Bit() == 0) {
            return false;
        }
    }
    return true;
}

void CG7221DecoderState::DecodeFrame(const uint8_t* in, int16_t* out) {
    int16_t coefs[kFrameSize];
    int shift = 0;
    if (ReadFrame(in, coefs, &shift)) {
        std::memcpy(m_oldCoefs, coefs, sizeof(coefs));
        m_oldMagShift = shift;
        m_lastFailed = false;
    } else {
        // A frame that fails its check repeats the last good one once, then is silent.
        if (m_lastFailed) {
            std::memset(coefs, 0, sizeof(coefs));
        } else {
            std::memcpy(coefs, m_oldCoefs, sizeof(coefs));
        }
        shift = m_oldMagShift;
        m_lastFailed = true;
    }
    MltInverse(coefs, shift, m_oldSamples, out);
    for (int i = 0; i < kFrameSize; ++i) {
        out[i] = int16_t(out[i] & ~3);
    }
}
