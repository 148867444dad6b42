// The encoder half of G722_1Coder.h.
#include <cstdlib>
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

// Bits, most significant first, into 16-bit words stored low byte first; what
// does not fit in the frame is dropped.
class BitWriter {
  public:
    BitWriter(uint8_t* out, int bits) : m_out(out), m_total(bits) {
        std::memset(out, 0, size_t(bits / 8));
    }
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0 && m_pos < m_total; --i, ++m_pos) {
            m_out[(m_pos >> 3) ^ 1] |= uint8_t(((value >> i) & 1) << (7 - (m_pos & 7)));
        }
    }
    void FillOnes() {
        while (m_pos < m_total) {
            Put(1, 1);
        }
    }

  private:
    uint8_t* m_out;
    int m_total;
    int m_pos = 0;
};

// A region's coefficients coded in one category: per vector the index code and
// its sign bits (first coefficient first), and the bits of them all.
struct RegionCode {
    int bits = 0;
    uint32_t code[kRegionCoefs];
    int length[kRegionCoefs];
};

// Region powers in 3.01 dB steps from the energy of each region, corrected for
// the block shift, then made codable: valleys raised so that no difference is
// above 11, clamped, and differences below -12 raised. Writes the codes and
// returns their bits.
int Envelope(const int16_t* coefs, int shift, int* power, BitWriter& writer) {
    for (int r = 0; r < kRegions; ++r) {
        int32_t energy = 0;
        for (int i = 0; i < kRegionCoefs; ++i) {
            const int32_t c = coefs[r * kRegionCoefs + i];
            energy = Sat32(int64_t(energy) + c * c);
        }
        // energy = m * 2^scale with m in 32768..65535 (or scale at its floor).
        int scale = 0;
        while ((energy & 0x7fff0000) != 0) {
            energy >>= 1;
            ++scale;
        }
        while (energy <= 32767 && scale >= -15) {
            energy <<= 1;
            --scale;
        }
        // From m = 1.25 * sqrt(2) * 32768 on, the logarithm rounds up: energy / 20
        // is then 2^(scale + 11) within half a step.
        if ((energy >> 1) >= 28963) {
            ++scale;
        }
        power[r] = scale + 11 - 2 * shift;
    }
    for (int r = kRegions - 2; r >= 0; --r) {
        if (power[r] < power[r + 1] - kDrpDiffMax) {
            power[r] = power[r + 1] - kDrpDiffMax;
        }
    }
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    power[0] = clamp(power[0], 1 - kEsfAdjustmentToRmsIndex, 31 - kEsfAdjustmentToRmsIndex);
    for (int r = 1; r < kRegions; ++r) {
        power[r] = clamp(power[r], -8 - kEsfAdjustmentToRmsIndex, 31 - kEsfAdjustmentToRmsIndex);
    }
    writer.Put(uint32_t(power[0] + kEsfAdjustmentToRmsIndex), 5);
    int bits = 5;
    for (int r = 1; r < kRegions; ++r) {
        int diff = power[r] - power[r - 1];
        diff = diff < kDrpDiffMin ? kDrpDiffMin : diff;
        power[r] = power[r - 1] + diff;
        const int symbol = diff - kDrpDiffMin;
        writer.Put(kDifferentialRegionPowerCodes[r][symbol],
                   kDifferentialRegionPowerBits[r][symbol]);
        bits += kDifferentialRegionPowerBits[r][symbol];
    }
    return bits;
}

// Quantises and codes one region (stdIndex: its standard-deviation index).
void CodeRegion(const int16_t* coefs, int category, int stdIndex, RegionCode& rc) {
    const int c = category;
    const int dim = kVectorDimension[c];
    const int maxBin = kMaxBin[c];
    // The inverse of step times standard deviation, in Q13 with two more bits apart.
    const int32_t inverse =
        (int32_t(kStepSizeInverseTable[c]) * kStandardDeviationInverseTable[stdIndex] + 4096) >> 13;
    const int32_t scale = inverse >> 2;
    const int32_t extra = inverse & 3;
    rc.bits = 0;
    for (int v = 0; v < kNumberOfVectors[c]; ++v) {
        int index = 0;
        uint32_t signs = 0;
        int nonZero = 0;
        for (int j = 0; j < dim; ++j) {
            const int16_t x = *coefs++;
            const int32_t a = x == -32768 ? 32767 : std::abs(x);
            const int32_t low = (a * extra + kIntDeadZoneLowBits[c]) >> 2;
            int k = (a * scale + kIntDeadZone[c] + low) >> 13;
            if (k != 0) {
                ++nonZero;
                signs = (signs << 1) | (x > 0 ? 1u : 0u);
                k = k > maxBin ? maxBin : k;
            }
            index = index * (maxBin + 1) + k;
        }
        const int length = kMltSqvhBitcount[c][index];
        rc.code[v] = (uint32_t(kMltSqvhCode[c][index]) << nonZero) | signs;
        rc.length[v] = length + nonZero;
        rc.bits += length + nonZero;
    }
}

}  // namespace

CG7221EncoderState::CG7221EncoderState() {
    (void)SetBitRate(32000);
}

bool CG7221EncoderState::SetBitRate(int bitRate) {
    if (!ValidBitRate(bitRate)) {
        return false;
    }
    m_bitRate = bitRate;
    std::memset(m_history, 0, sizeof(m_history));
    return true;
}

void CG7221EncoderState::EncodeFrame(const int16_t* pcm, uint8_t* out) {
    const int frameBits = m_bitRate / 50;
    int16_t coefs[kFrameSize];
    const int shift = MltForward(m_history, pcm, coefs);

    BitWriter writer(out, frameBits);
    int power[kRegions];
    const int available = frameBits - Envelope(coefs, shift, power, writer) - kControlBits;
    int categories[kRegions];
    int balances[kCategorisations - 1];
    Categorize(available, power, categories, balances);

    // Standard-deviation index of each region; regions too loud for the inverse
    // table are scaled down first.
    int stdIndex[kRegions];
    for (int r = 0; r < kRegions; ++r) {
        stdIndex[r] = power[r] + 2 * shift + kRegionPowerTableNumNegatives;
        const int down = (stdIndex[r] - 39) >> 1;
        if (down > 0) {
            for (int i = 0; i < kRegionCoefs; ++i) {
                int16_t& c = coefs[r * kRegionCoefs + i];
                c = int16_t((c * 65536 + 32768) >> down >> 16);
            }
            stdIndex[r] -= 2 * down;
        }
    }

    // Rate control: from the middle categorisation, step towards more bits while
    // the codes stay within the frame, then back towards fewer until they fit.
    RegionCode code[kRegions];
    auto recode = [&](int r) {
        if (categories[r] < kCategories - 1) {
            CodeRegion(coefs + r * kRegionCoefs, categories[r], stdIndex[r], code[r]);
        } else {
            code[r].bits = 0;
        }
        return code[r].bits;
    };
    int control = 0;
    for (; control < kCategorisations / 2 - 1; ++control) {
        ++categories[balances[control]];
    }
    int total = 0;
    for (int r = 0; r < kRegions; ++r) {
        total += recode(r);
    }
    while (total < available && control > 0) {
        const int r = balances[--control];
        --categories[r];
        total -= code[r].bits;
        total += recode(r);
    }
    while (total > available && control < kCategorisations - 1) {
        const int r = balances[control++];
        ++categories[r];
        total -= code[r].bits;
        total += recode(r);
    }

    writer.Put(uint32_t(control), kControlBits);
    for (int r = 0; r < kRegions; ++r) {
        if (categories[r] < kCategories - 1) {
            for (int v = 0; v < kNumberOfVectors[categories[r]]; ++v) {
                writer.Put(code[r].code[v], code[r].length[v]);
            }
        }
    }
    writer.FillOnes();
}
