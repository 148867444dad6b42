/*
 * Turns frames of 16-bit PCM into bitRate / 50 bits and back. The encoder transforms a frame,
 * writes the power of each region, shares the remaining bits among the regions by category, and
 * writes the quantised coefficients. The decoder reads the powers and repeats the same sharing
 * from them, so only a 4-bit choice among 16 categorisations has to be sent. Both sides must
 * therefore run identical integer arithmetic in Categorize. Each state object keeps history from
 * frame to frame, so its frames have to be passed in order.
 */
#include "liveaudio/client/G722_1Coder.h"

#include <cmath>
#include <cstring>

#include "liveaudio/client/G722_1Mlt.h"
#include "liveaudio/client/G722_1Tables.h"

using namespace g722_1;

namespace {

constexpr int kMaxBits = 48000 / 50;

// A step of 800 bit/s is 16 bits per frame, so a frame is a whole number of 16-bit words, as the
// bit writer and reader need: 16000 gives 320 bits (20 words), 48000 gives 960 (60 words).
bool ValidBitRate(int bitRate) {
    return bitRate >= 16000 && bitRate <= 48000 && (bitRate - 16000) % 800 == 0;
}

// Bits, most significant first, into 16-bit words stored low byte first.
class BitWriter {
  public:
    // The buffer is cleared because PutBit only sets ones and leaves zeros as they are.
    BitWriter(uint8_t* out, int totalBits) : m_out(out), m_total(totalBits) {
        std::memset(out, 0, size_t(totalBits / 8));
    }
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            PutBit((value >> i) & 1);
        }
    }
    // Bits past the end are dropped and m_pos stays at m_total, so an oversized frame cannot write
    // outside the buffer.
    void PutBit(uint32_t bit) {
        if (m_pos >= m_total) {
            return;
        }
        if (bit != 0) {
            const int word = m_pos / 16;
            // Bit 0 of the frame has bitInWord 15 and lands in the top bit of byte 1; bit 8 has
            // bitInWord 7 and lands in the top bit of byte 0.
            const int bitInWord = 15 - m_pos % 16;
            m_out[2 * word + (bitInWord >= 8 ? 1 : 0)] |= uint8_t(1u << (bitInWord % 8));
        }
        ++m_pos;
    }
    void FillOnes() {
        while (m_pos < m_total) {
            PutBit(1);
        }
    }
    int Used() const { return m_pos; }

  private:
    uint8_t* m_out;
    int m_total;
    int m_pos = 0;
};

class BitReader {
  public:
    BitReader(const uint8_t* in, int totalBits) : m_in(in), m_total(totalBits) {}
    // Past the end reads ones and marks the reader exhausted.
    uint32_t GetBit() {
        if (m_pos >= m_total) {
            m_exhausted = true;
            return 1;
        }
        const int word = m_pos / 16;
        const int bitInWord = 15 - m_pos % 16;
        ++m_pos;
        return (m_in[2 * word + (bitInWord >= 8 ? 1 : 0)] >> (bitInWord % 8)) & 1;
    }
    uint32_t Get(int bits) {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            v = (v << 1) | GetBit();
        }
        return v;
    }
    // -1 when the bits run out or form no code.
    int Decode(const PrefixCode& code) {
        // Codes of one length are consecutive numbers from firstCode. If length 3 starts at 4 and
        // has two codes, the bits 101 (5) give offset 1 and so the second symbol of that length.
        uint32_t value = 0;
        for (int len = 1; len <= code.maxLength; ++len) {
            value = (value << 1) | GetBit();
            // Checked before the match, so that the ones supplied past the end are not taken for a
            // code.
            if (m_exhausted) {
                return -1;
            }
            // The lower bound comes first because the subtraction is unsigned and would wrap for a
            // smaller value.
            if (code.count[len] != 0 && value >= code.firstCode[len] &&
                value - code.firstCode[len] < uint32_t(code.count[len])) {
                return code.sorted[code.firstIndex[len] + int(value - code.firstCode[len])];
            }
        }
        return -1;
    }
    int Used() const { return m_pos; }
    bool Exhausted() const { return m_exhausted; }

  private:
    const uint8_t* m_in;
    int m_total;
    int m_pos = 0;
    bool m_exhausted = false;
};

// The initial categories and the order in which the 15 further categorisations
// raise one region's category each (categorisation 0 = the most bits).
void Categorize(const int* powerIndex, int availableBits, int* categories, int* balances) {
    const Tables& t = GetTables();
    // A stronger region gets a lower category and so more bits: at offset 10, power 4 gives
    // category 3 and power 8 gives category 1.
    auto raw = [&](int offset, int* cats) {
        int bits = 0;
        for (int r = 0; r < kRegions; ++r) {
            int c = (offset - powerIndex[r]) >> 1;
            c = c < 0 ? 0 : (c > kCategories - 1 ? kCategories - 1 : c);
            cats[r] = c;
            bits += t.expectedBits[c];
        }
        return bits;
    };
    // The largest offset (fewest bits) that still expects to use the bits.
    int offset = -32;
    int cats[kRegions];
    // Steps of 32, 16, 8, 4, 2 and 1 let the offset reach any value from -32 to 31.
    for (int delta = 32; delta > 0; delta >>= 1) {
        if (raw(offset + delta, cats) >= availableBits - 32) {
            offset += delta;
        }
    }
    int maxRate[kRegions];
    int minRate[kRegions];
    int expected = raw(offset, maxRate);
    std::memcpy(minRate, maxRate, sizeof(maxRate));
    int maxBits = expected;
    int minBits = expected;
    // Filled from the middle outwards. At most 15 entries go either way, so the indices stay
    // within 1 to 30.
    int order[2 * kCategorisations];
    int maxPtr = kCategorisations;
    int minPtr = kCategorisations;
    for (int i = 0; i < kCategorisations - 1; ++i) {
        // Compares the mean of the two sides with the target: at 290 and 290 bits for 300
        // available, 580 is below 600, so the next step adds bits.
        if (maxBits + minBits <= 2 * availableBits) {
            // More bits: lower the category of the region that deserves it most.
            int best = 99;
            int region = -1;
            for (int r = 0; r < kRegions; ++r) {
                if (maxRate[r] > 0) {
                    // Measures how far the category lies from what the power asks for. Each
                    // lowering adds 2 to v, which makes the same region less likely to be picked
                    // again. On a tie the lowest region wins.
                    const int v = offset - powerIndex[r] - 2 * maxRate[r];
                    if (v < best) {
                        best = v;
                        region = r;
                    }
                }
            }
            if (region < 0) {
                break;
            }
            // Later lowerings go in front of earlier ones, so the first balances undo the
            // lowerings in reverse and the following ones carry on with the raises.
            order[--maxPtr] = region;
            maxBits += t.expectedBits[maxRate[region] - 1] - t.expectedBits[maxRate[region]];
            --maxRate[region];
        } else {
            // Fewer bits: raise the category of the region that loses least.
            int best = -99;
            int region = -1;
            // Runs downwards so that a tie goes to the highest region; encoder and decoder depend
            // on the same tie rule.
            for (int r = kRegions - 1; r >= 0; --r) {
                if (minRate[r] < kCategories - 1) {
                    const int v = offset - powerIndex[r] - 2 * minRate[r];
                    if (v > best) {
                        best = v;
                        region = r;
                    }
                }
            }
            if (region < 0) {
                break;
            }
            order[minPtr++] = region;
            minBits += t.expectedBits[minRate[region] + 1] - t.expectedBits[minRate[region]];
            ++minRate[region];
        }
    }
    std::memcpy(categories, maxRate, sizeof(maxRate));
    const int n = minPtr - maxPtr;
    for (int i = 0; i < kCategorisations - 1; ++i) {
        // The list is short if the loop ended early; ApplyCategorisation skips the -1 entries.
        balances[i] = i < n ? order[maxPtr + i] : -1;
    }
}

// Index 0 gives the initial categories. Each further index applies one more balance, so
// neighbouring categorisations differ in at most one region.
void ApplyCategorisation(const int* initial, const int* balances, int index, int* categories) {
    std::memcpy(categories, initial, sizeof(int) * kRegions);
    for (int i = 0; i < index; ++i) {
        if (balances[i] >= 0 && categories[balances[i]] < kCategories - 1) {
            ++categories[balances[i]];
        }
    }
}

// One region quantised in one category.
struct RegionCode {
    int bits = -1;  // -1: not computed yet
    int vectorIndex[kRegionSize];
    uint32_t signs[kRegionSize];  // sign bits of each vector, first coefficient first
    int signCount[kRegionSize];
};

// Takes categories below the last one only; the last has no coefficient codes. The signs are kept
// apart from the vector index because they are sent as plain bits.
void QuantizeRegion(const float* coefs, float rms, int category, RegionCode& rc) {
    const Tables& t = GetTables();
    const CategoryInfo& info = t.category[category];
    const PrefixCode& code = t.vectorCode[category];
    const float inverse = 1.0f / (info.step * rms);
    const int base = info.maxBin + 1;
    int bits = 0;
    for (int v = 0; v < info.vectors; ++v) {
        int index = 0;
        uint32_t signs = 0;
        int signCount = 0;
        for (int i = 0; i < info.vectorSize; ++i) {
            const float x = coefs[v * info.vectorSize + i];
            // The dead zone is added before truncation and so sets the rounding point. With step
            // 1, rms 10 and a dead zone of 0.3, a coefficient of 18 gives 2.1 and bin 2, while 16
            // gives 1.9 and bin 1.
            int k = int(std::fabs(x) * inverse + info.deadZone);
            k = k > info.maxBin ? info.maxBin : k;
            // Packs the bins as digits, first coefficient highest: bins 1, 0, 2 in base 3 give 1 *
            // 9 + 0 * 3 + 2 = 11.
            index = index * base + k;
            if (k != 0) {
                signs = (signs << 1) | (x >= 0 ? 1u : 0u);
                ++signCount;
            }
        }
        rc.vectorIndex[v] = index;
        rc.signs[v] = signs;
        rc.signCount[v] = signCount;
        bits += code.length[index] + signCount;
    }
    rc.bits = bits;
}

// Bits of the region with every vector zero (the shortest a region can be).
int ZeroRegionBits(int category) {
    const Tables& t = GetTables();
    // Index 0 is the vector of all zero bins, which has no sign bits, so its code length is the
    // whole cost.
    return t.category[category].vectors * t.vectorCode[category].length[0];
}

}  // namespace

// ---- encoder ----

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

// Reads kFrameSize samples and fills exactly m_bitRate / 400 bytes of out, 80 at 32000; the caller
// provides the room.
void CG7221EncoderState::EncodeFrame(const int16_t* pcm, uint8_t* out) {
    const Tables& t = GetTables();
    const int totalBits = m_bitRate / 50;
    float frame[kFrameSize];
    float coefs[kFrameSize];
    for (int i = 0; i < kFrameSize; ++i) {
        frame[i] = pcm[i];
    }
    MltForward(m_history, frame, coefs);

    // Region powers: twice log2 of the rms, less 10, clamped, with the
    // differences kept in the code's range.
    int power[kRegions];
    for (int r = 0; r < kRegions; ++r) {
        double sum = 0;
        for (int i = 0; i < kRegionSize; ++i) {
            const double x = coefs[r * kRegionSize + i];
            sum += x * x;
        }
        const double rms = std::sqrt(sum / kRegionSize);
        // Adding 0.5 before floor rounds to the nearest index: an rms of 64 gives 2 * 6 - 10 = 2.
        // A silent region takes the lowest index, as the logarithm of 0 is not finite.
        int index = rms > 0 ? int(std::floor(2.0 * std::log2(rms) - 10.0 + 0.5)) : kMinPowerIndex;
        const int lo = r == 0 ? kMinRegion0Index : kMinPowerIndex;
        const int hi = r == 0 ? kMaxRegion0Index : kMaxPowerIndex;
        power[r] = index < lo ? lo : (index > hi ? hi : index);
    }
    // The two passes only raise powers. This one lifts a region that lies too far below the next:
    // with a limit of 11, a 5 before a 20 becomes 9. The second lifts regions that fall too
    // steeply, so each difference has a code.
    for (int r = kRegions - 2; r >= 0; --r) {
        if (power[r] < power[r + 1] - kDiffMax) {
            power[r] = power[r + 1] - kDiffMax;
        }
    }
    for (int r = 1; r < kRegions; ++r) {
        if (power[r] < power[r - 1] + kDiffMin) {
            power[r] = power[r - 1] + kDiffMin;
        }
    }

    BitWriter writer(out, totalBits);
    writer.Put(uint32_t(power[0] + kRegion0Bias), 5);
    for (int r = 1; r < kRegions; ++r) {
        const int symbol = power[r] - power[r - 1] - kDiffMin;
        writer.Put(t.powerCode.code[symbol], t.powerCode.length[symbol]);
    }
    // The decoder derives the same number from the bits it has read, and the sharing of bits
    // depends on it.
    const int available = totalBits - writer.Used() - kControlBits;

    int initial[kRegions];
    int balances[kCategorisations - 1];
    Categorize(power, available, initial, balances);

    // The first categorisation (most bits first) whose codes fit.
    static thread_local RegionCode cache[kRegions][kCategories];
    // The cache outlives the call and is shared by the encoders of a thread, so results of the
    // previous frame must be marked as not computed.
    for (int r = 0; r < kRegions; ++r) {
        for (int c = 0; c < kCategories; ++c) {
            cache[r][c].bits = -1;
        }
    }
    auto regionBits = [&](int r, int c) {
        if (c == kCategories - 1) {
            return 0;
        }
        if (cache[r][c].bits < 0) {
            // Uses the rms of the sent index and not the measured one, because the index is all
            // the decoder has to scale by.
            QuantizeRegion(coefs + r * kRegionSize, PowerIndexToRms(power[r]), c, cache[r][c]);
        }
        return cache[r][c].bits;
    };
    int categories[kRegions];
    int chosen = kCategorisations - 1;
    for (int k = 0; k < kCategorisations; ++k) {
        ApplyCategorisation(initial, balances, k, categories);
        int bits = 0;
        for (int r = 0; r < kRegions; ++r) {
            bits += regionBits(r, categories[r]);
        }
        if (bits <= available) {
            chosen = k;
            break;
        }
    }
    ApplyCategorisation(initial, balances, chosen, categories);
    // Still too many bits: send the highest regions as all-zero vectors.
    bool zeroed[kRegions] = {};
    int bits = 0;
    for (int r = 0; r < kRegions; ++r) {
        bits += regionBits(r, categories[r]);
    }
    // Works down from the top region and stops as soon as the frame fits, which keeps the lower
    // regions. With 500 bits available and 520 needed, a region that saves 30 ends the loop at
    // 490.
    for (int r = kRegions - 1; r >= 0 && bits > available; --r) {
        if (categories[r] < kCategories - 1) {
            bits += ZeroRegionBits(categories[r]) - regionBits(r, categories[r]);
            zeroed[r] = true;
        }
    }

    writer.Put(uint32_t(chosen), kControlBits);
    for (int r = 0; r < kRegions; ++r) {
        const int c = categories[r];
        if (c == kCategories - 1) {
            continue;
        }
        const RegionCode& rc = cache[r][c];
        const PrefixCode& code = t.vectorCode[c];
        for (int v = 0; v < t.category[c].vectors; ++v) {
            if (zeroed[r]) {
                writer.Put(code.code[0], code.length[0]);
                continue;
            }
            writer.Put(code.code[rc.vectorIndex[v]], code.length[rc.vectorIndex[v]]);
            // The signs follow their vector's code at once, the order in which DecodeFrame reads
            // them.
            writer.Put(rc.signs[v], rc.signCount[v]);
        }
    }
    writer.FillOnes();
}

// ---- decoder ----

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
    // Equal starting seeds make the noise sequence the same after every reset.
    for (int16_t& seed : m_seeds) {
        seed = 1;
    }
    return true;
}

// Adds the newest and the oldest seed modulo 65536 and shifts the result in. From four ones the
// first results are 2, 3 and 4. The seeds move from the oldest on, so that none is overwritten
// before it is copied.
int16_t CG7221DecoderState::NextRandom() {
    uint16_t word = uint16_t(uint16_t(m_seeds[0]) + uint16_t(m_seeds[3]));
    if ((word & 0x8000) != 0) {
        word = uint16_t(word + 1);
    }
    m_seeds[3] = m_seeds[2];
    m_seeds[2] = m_seeds[1];
    m_seeds[1] = m_seeds[0];
    m_seeds[0] = int16_t(word);
    return int16_t(word);
}

// Reads m_bitRate / 400 bytes and gives a full frame even when the bits are damaged or run out.
void CG7221DecoderState::DecodeFrame(const uint8_t* in, int16_t* out) {
    const Tables& t = GetTables();
    const int totalBits = m_bitRate / 50;
    BitReader reader(in, totalBits);

    int power[kRegions];
    power[0] = int(reader.Get(5)) - kRegion0Bias;
    for (int r = 1; r < kRegions; ++r) {
        const int symbol = reader.Decode(t.powerCode);
        // An unreadable code repeats the power of the region before it; the clamp keeps a damaged
        // run of differences within the index range.
        int p = power[r - 1] + (symbol < 0 ? 0 : symbol + kDiffMin);
        power[r] = p < kMinPowerIndex ? kMinPowerIndex : (p > kMaxPowerIndex ? kMaxPowerIndex : p);
    }
    // Taken before the control field is read, since kControlBits already accounts for it.
    const int available = totalBits - reader.Used() - kControlBits;
    const int chosen = int(reader.Get(kControlBits));

    int initial[kRegions];
    int balances[kCategorisations - 1];
    Categorize(power, available, initial, balances);
    int categories[kRegions];
    ApplyCategorisation(initial, balances, chosen, categories);

    float* coefs = m_oldCoefs;  // this frame's coefficients are kept for the next
    bool outOfBits = reader.Exhausted();
    for (int r = 0; r < kRegions; ++r) {
        float* region = coefs + r * kRegionSize;
        const float rms = PowerIndexToRms(power[r]);
        int c = outOfBits ? kCategories - 1 : categories[r];
        if (c < kCategories - 1) {
            const CategoryInfo& info = t.category[c];
            const int base = info.maxBin + 1;
            for (int v = 0; v < info.vectors && !outOfBits; ++v) {
                const int index = reader.Decode(t.vectorCode[c]);
                if (index < 0) {
                    outOfBits = true;
                    break;
                }
                // Undoes the packing of QuantizeRegion from the last digit: 11 in base 3 gives 2,
                // then 0, then 1.
                int digits[5];
                int rest = index;
                for (int i = info.vectorSize - 1; i >= 0; --i) {
                    digits[i] = rest % base;
                    rest /= base;
                }
                for (int i = 0; i < info.vectorSize; ++i) {
                    float value = info.value[digits[i]] * rms;
                    // A sign bit is read for nonzero digits only, as only those have one in the
                    // stream; reading one for a zero would shift the rest of the frame.
                    if (digits[i] != 0) {
                        value = reader.GetBit() != 0 ? value : -value;
                    } else if (info.noise > 0) {
                        value = (NextRandom() & 1) != 0 ? info.noise * rms : -info.noise * rms;
                    }
                    region[v * info.vectorSize + i] = value;
                }
            }
            // Also catches sign bits that ran out after a complete vector code. The noise loop
            // below then overwrites the whole region, including vectors already decoded.
            if (outOfBits || reader.Exhausted()) {
                outOfBits = true;
                c = kCategories - 1;  // the rest of the frame is noise at region level
            }
        }
        if (c == kCategories - 1) {
            const float level = t.category[kCategories - 1].noise * rms;
            for (int i = 0; i < kRegionSize; ++i) {
                region[i] = (NextRandom() & 1) != 0 ? level : -level;
            }
        }
    }
    // Nothing is sent for the coefficients above the coded regions, so they are silent.
    for (int i = kCodedCoefs; i < kFrameSize; ++i) {
        coefs[i] = 0;
    }
    float samples[kFrameSize];
    MltInverse(coefs, m_oldSamples, samples);
    for (int i = 0; i < kFrameSize; ++i) {
        float v = std::nearbyint(samples[i]);
        // Limits the value before the cast, as an out-of-range sample would not fit 16 bits. The
        // mask then rounds down to a multiple of 4: 1001 becomes 1000 and -5 becomes -8.
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        out[i] = int16_t(int(v) & ~3);
    }
}
