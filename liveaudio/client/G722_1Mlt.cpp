#include "liveaudio/client/G722_1Mlt.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "liveaudio/client/G722_1Ops.h"
#include "liveaudio/client/G722_1Tables.h"

namespace g722_1 {
namespace {

constexpr int kN = kFrameSize;
constexpr int kHalf = kN / 2;
constexpr int kCore = 10;   // the DCT-IV's core transforms are 10 points long
constexpr int kStages = 5;  // 320 = 10 * 2^5

// One sum/difference stage: 2^stage sets of span 320 >> stage, each pair of
// inputs (a, b) giving a low output (from the front) and a high one (from the
// back). Op(a, b, low, high) computes both.
template <typename Op>
void SumDifference(const int16_t* in, int16_t* out, int stage, Op op) {
    const int span = kN >> stage;
    for (int base = 0; base < kN; base += span) {
        for (int j = 0; j < span / 2; ++j) {
            op(in[base + 2 * j], in[base + 2 * j + 1], out[base + j], out[base + span - 1 - j]);
        }
    }
}

// A core matrix with its rows padded to 16 (so that the plain sums below run as
// vector code), and the largest input magnitude with which its sums stay clear
// of 32-bit saturation: (2^31 - 1 - 32768) / (2 * its largest column sum of |core|).
struct CoreMatrix {
    int16_t row[kCore][16] = {};
    int safe = 0;

    explicit CoreMatrix(const int16_t (*core)[kCore]) {
        int64_t top = 0;
        for (int k = 0; k < kCore; ++k) {
            int64_t sum = 0;
            for (int i = 0; i < kCore; ++i) {
                row[i][k] = core[i][k];
                sum += core[i][k] < 0 ? -core[i][k] : core[i][k];
            }
            top = sum > top ? sum : top;
        }
        safe = int((INT32_MAX - 32768) / (2 * top));
    }
};

// 32 ten-point transforms with the core matrix [i][k]: rounded MAC sums. A block
// whose inputs cannot reach saturation takes plain 32-bit sums (the same result).
void Cores(const int16_t* in, int16_t* out, const CoreMatrix& core) {
    for (int base = 0; base < kN; base += kCore) {
        const int16_t* x = in + base;
        int top = 0;
        for (int i = 0; i < kCore; ++i) {
            const int a = x[i] < 0 ? -x[i] : x[i];
            top = a > top ? a : top;
        }
        if (top <= core.safe) {
            int32_t acc[16] = {};
            for (int i = 0; i < kCore; ++i) {
                const int32_t xi = x[i];
                for (int k = 0; k < 16; ++k) {
                    acc[k] += xi * core.row[i][k];
                }
            }
            for (int k = 0; k < kCore; ++k) {
                out[base + k] = int16_t((acc[k] + 16384) >> 15);
            }
            continue;
        }
        for (int k = 0; k < kCore; ++k) {
            int32_t acc = 0;
            for (int i = 0; i < kCore; ++i) {
                acc = Mac(acc, x[i], core.row[i][k]);
            }
            out[base + k] = Round(acc);
        }
    }
}

// Round(MAC(MAC(0, c, x), s, y)), doubled before rounding in the decoder's
// rotations. With |c|, |s| < 2^15 - 2^12 neither one product nor the plain sum
// leaves 32 bits, so saturating at the end gives the same value.
template <bool kDoubled>
inline int16_t Rotate(int16_t c, int16_t x, int16_t s, int16_t y) {
    return RoundShifted < kDoubled ? 2 : 1 > (c * x + s * y);
}

// The five rotation stages, from sets of 20 points up to the whole 320, each set
// rotating its low half against its high half with the stage's [cos, -sin] pairs.
template <bool kDoubled>
void Rotations(int16_t* a, int16_t* b, int16_t* out, const int16_t (*const tables[kStages])[2]) {
    int16_t* in = a;
    for (int t = 0; t < kStages; ++t) {
        const int span = kCore * 2 << t;
        const int16_t(*table)[2] = tables[t];
        int16_t* dst = t == kStages - 1 ? out : (in == a ? b : a);
        for (int base = 0; base < kN; base += span) {
            const int16_t* lo = in + base;
            const int16_t* hi = lo + span / 2;
            int16_t* o = dst + base;
            for (int m = 0; m < span / 2; m += 2) {
                const int16_t ce = table[m][0], me = table[m][1];
                const int16_t co = table[m + 1][0], mo = table[m + 1][1];
                o[m] = Rotate<kDoubled>(ce, lo[m], int16_t(-me), hi[m]);
                o[span - 1 - m] = Rotate<kDoubled>(me, lo[m], ce, hi[m]);
                o[m + 1] = Rotate<kDoubled>(co, lo[m + 1], mo, hi[m + 1]);
                o[span - 2 - m] = Rotate<kDoubled>(mo, lo[m + 1], int16_t(-co), hi[m + 1]);
            }
        }
        in = dst;
    }
}

const int16_t (*const kAnalysisRotations[kStages])[2] = {kACosMsin2, kACosMsin4, kACosMsin8,
                                                         kACosMsin16, kACosMsin32};
const int16_t (*const kSynthesisRotations[kStages])[2] = {kSCosMsin2, kSCosMsin4, kSCosMsin8,
                                                          kSCosMsin16, kSCosMsin32};

}  // namespace

void DctIvAnalysis(int16_t* in, int16_t* out) {
    int16_t tmp[kN];
    for (int i = 0; i < kN; ++i) {
        in[i] = Sat16(in[i] + kAnalBias[i]);
    }
    // Every stage halves: the sums stay in 16 bits.
    auto halve = [](int16_t a, int16_t b, int16_t& lo, int16_t& hi) {
        lo = int16_t((a + b) >> 1);
        hi = int16_t((a - b) >> 1);
    };
    int16_t* src = in;
    int16_t* dst = tmp;
    for (int s = 0; s < kStages; ++s) {
        SumDifference(src, dst, s, halve);
        std::swap(src, dst);
    }
    // Five stages: the result is in tmp, in is free.
    static const CoreMatrix kCoreA(kDctCoreA);
    Cores(src, dst, kCoreA);
    Rotations<false>(dst, src, out, kAnalysisRotations);
}

void DctIvSynthesis(int16_t* in, int16_t* out) {
    int16_t tmp[kN];
    // The first stage adds a dither bit to each low input and halves; the others
    // saturate.
    int dither = 0;
    SumDifference(in, tmp, 0, [&dither](int16_t a, int16_t b, int16_t& lo, int16_t& hi) {
        lo = int16_t((Sat16(a + kDither[dither]) + b) >> 1);
        hi = int16_t((Sat16(a + kDither[dither + 1]) - b) >> 1);
        dither += 2;
    });
    auto saturate = [](int16_t a, int16_t b, int16_t& lo, int16_t& hi) {
        lo = Sat16(a + b);
        hi = Sat16(a - b);
    };
    int16_t* src = tmp;
    int16_t* dst = in;
    for (int s = 1; s < kStages; ++s) {
        SumDifference(src, dst, s, saturate);
        std::swap(src, dst);
    }
    static const CoreMatrix kCoreS(kDctCoreS);
    Cores(src, dst, kCoreS);
    Rotations<true>(dst, src, out, kSynthesisRotations);
    for (int i = 0; i < kN; ++i) {
        out[i] = Sat16(out[i] + kSynBias7khz[i]);
    }
}

int MltForward(int16_t* history, const int16_t* frame, int16_t* coefs) {
    const int16_t* w = kSamplesToRmltWindow;
    int16_t folded[kN];
    // Round of two MACs; the window (< 2^15 - 2^13) keeps the sum in 32 bits.
    for (int n = 0; n < kHalf; ++n) {
        folded[n] = RoundShifted<1>(w[kHalf - 1 - n] * history[kHalf - 1 - n] +
                                    w[kHalf + n] * history[kHalf + n]);
        folded[kHalf + n] = RoundShifted<1>(w[kN - 1 - n] * frame[n] - w[n] * frame[kN - 1 - n]);
    }
    std::memcpy(history, frame, sizeof(int16_t) * kN);

    // The block shift brings the peak up to between 7000 and 14000 (9 for a frame
    // of near silence); a frame whose peak is below 2.5 times its mean magnitude
    // (noise-like) gets one shift less.
    int peak = 0;
    int32_t sum = 0;
    for (int16_t v : folded) {
        const int a = v == -32768 ? 32767 : std::abs(v);
        peak = a > peak ? a : peak;
        sum += a;
    }
    int shift = 0;
    if (peak < 14000) {
        const int v = peak < 438 ? peak + 1 : peak;
        const int scaled = (2 * v * 9587) >> 20;  // about v / 54.7
        int norm = 0;                             // left shifts to 0x4000..0x7fff
        if (scaled != 0) {
            while ((scaled << norm) < 0x4000) {
                ++norm;
            }
        }
        shift = norm == 0 ? 9 : norm - 6;
    }
    if (peak < (sum >> 7)) {
        --shift;
    }
    if (shift > 0) {
        for (int16_t& v : folded) {
            v = Sat16(v * (1 << shift));
        }
    } else if (shift < 0) {
        for (int16_t& v : folded) {
            v = int16_t(v >> -shift);
        }
    }
    DctIvAnalysis(folded, coefs);
    return shift;
}

void MltInverse(const int16_t* coefs, int magShift, int16_t* old, int16_t* samples) {
    int16_t in[kN];
    int16_t y[kN];
    std::memcpy(in, coefs, sizeof(in));
    DctIvSynthesis(in, y);
    if (magShift > 0) {
        for (int16_t& v : y) {
            v = int16_t(v >> magShift);
        }
    } else if (magShift < 0) {
        for (int16_t& v : y) {
            v = Sat16(v * (1 << -magShift));
        }
    }
    const int16_t* w = kRmltToSamplesWindow;
    // Round of two MACs shifted left by 2, saturated once (the same value, as above).
    for (int n = 0; n < kHalf; ++n) {
        samples[n] = RoundShifted<3>(w[n] * y[kHalf - 1 - n] + w[kN - 1 - n] * old[n]);
        samples[kHalf + n] =
            RoundShifted<3>(w[kHalf + n] * y[n] - w[kHalf - 1 - n] * old[kHalf - 1 - n]);
    }
    std::memcpy(old, y + kHalf, sizeof(int16_t) * kHalf);
}

}  // namespace g722_1
