#include "market/data/IndicatorPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the pass is laid out. The first kFirst bars (the growing windows) go one by one, as the
// per-indicator code takes them. From there the bars go in blocks of kBlock, each in three
// steps over small buffers that stay in the cache:
//   1. copy the block's closes, highs and lows out of the bar records, then, eight bars at a
//      time: MACD's two terms 2c/13 and 2c/27, and KDJ's window highs and lows (packed max and
//      min, each lane in the order the per-indicator code takes the window) with its RSV;
//   2. one loop over the block that carries every chain from bar to bar: the two EMAs and DEA,
//      K and D, the two moving sums and BOLL's sum of closes and its sum of squares. Their
//      divisions overlap instead of running one chain after another;
//   3. eight bars at a time: BAR, J, the averages' divisions and BOLL's roots and bands.
// The buffers keep the kHistory bars before the block, which the windows reach back to.

namespace {

constexpr int32_t kFirst = 32;
constexpr int32_t kHistory = 32;
constexpr int32_t kBlock = 256;
constexpr int32_t kLanes = 8;
// Room for the last group of eight lanes to run past the block's end.
constexpr int32_t kBuffer = kHistory + kBlock + kLanes;
constexpr int32_t kMa1 = 5, kMa2 = 10, kBollPeriod = 20;

// The helpers below take and give eight-lane vectors; they are all inlined into the pass, so
// no such value crosses a call and the calling-convention note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
using D4 = double __attribute__((vector_size(32)));
using F4 = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline F8 load8(const float* p) {
    F8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void store8(float* p, F8 v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline F8 splat8(float x) {
    return F8{x, x, x, x, x, x, x, x};
}

// The square roots of eight non-negative doubles, each rounded to float: what
// static_cast<float>(std::sqrt(x)) gives for each.
[[gnu::always_inline]] inline F8 roots(const D4& lo, const D4& hi) {
#if defined(__SSE2__)
    __m128d part[4];
    std::memcpy(part, &lo, sizeof lo);
    std::memcpy(part + 2, &hi, sizeof hi);
    const __m128 a =
        _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(part[0])), _mm_cvtpd_ps(_mm_sqrt_pd(part[1])));
    const __m128 b =
        _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(part[2])), _mm_cvtpd_ps(_mm_sqrt_pd(part[3])));
    F8 out;
    std::memcpy(&out, &a, sizeof a);
    std::memcpy(reinterpret_cast<char*>(&out) + sizeof a, &b, sizeof b);
    return out;
#else
    F8 out = {};
    for (int lane = 0; lane < 4; ++lane) {
        out[lane] = static_cast<float>(std::sqrt(lo[lane]));
        out[lane + 4] = static_cast<float>(std::sqrt(hi[lane]));
    }
    return out;
#endif
}

// MACD's constants (CKlineMACD::calculate).
constexpr float kA12 = float(12 + 1 - 2), kD12 = float(12 + 1);
constexpr float kA26 = float(26 + 1 - 2), kD26 = float(26 + 1);
constexpr float kA9 = float(9 + 1 - 2), kD9 = float(9 + 1), kW9 = 2.0f;

// Where the pass writes: the series' first entries.
struct Out {
    float* ma5;
    float* ma10;
    float* dif;
    float* dea;
    float* bar;
    float* k;
    float* d;
    float* j;
    float* ub;
    float* mb;
    float* lb;
};

// The chains carried from bar to bar.
struct Chains {
    float e12 = 0, e26 = 0, dea = 0;  // MACD
    float K = 50, D = 50;             // KDJ
    float sum5 = 0, sum10 = 0;        // the moving sums
    double S = 0;                     // BOLL's sum of closes
    double Q = 0;                     // BOLL's sum of squared deviations
};

// The block buffers; index kHistory is the block's first bar.
struct Buffers {
    float c[kBuffer] = {}, h[kBuffer] = {}, l[kBuffer] = {};
    float sq[kBuffer] = {};                      // BOLL: each bar's squared deviation
    float t12[kBuffer] = {}, t26[kBuffer] = {};  // 2c/13, 2c/27
    float rsv[kBuffer] = {};
    int32_t flat[kBuffer] = {};  // KDJ: the window's high equals its low
    float s5[kBuffer] = {}, s10[kBuffer] = {};
    double q[kBuffer] = {};
};

// The first bars, one by one, exactly as the per-indicator code takes them; fills the buffers'
// history for the first block.
void firstBars(const CKLine* bars, int32_t n, const Out& o, Chains& s, Buffers& b) {
    const float c0 = bars[0].m_nClosePrice;
    s.e12 = s.e26 = c0;
    s.dea = c0 - c0;
    o.dif[0] = s.dea;
    o.dea[0] = s.dea;
    o.bar[0] = 0;
    o.k[0] = o.d[0] = o.j[0] = 50;
    for (int32_t i = 1; i < n; ++i) {
        // MACD.
        const float twoC = 2.0f * bars[i].m_nClosePrice;
        s.e12 = (kA12 * s.e12) / kD12 + twoC / kD12;
        s.e26 = (kA26 * s.e26) / kD26 + twoC / kD26;
        const float dif = s.e12 - s.e26;
        s.dea = (kA9 * s.dea) / kD9 + (kW9 * dif) / kD9;
        o.dif[i] = dif;
        o.dea[i] = s.dea;
        o.bar[i] = dif - s.dea;
        // KDJ: bar i - 1, then the window's bars from the oldest.
        float H = bars[i - 1].m_nMaxPrice;
        float L = bars[i - 1].m_nMinPrice;
        for (int32_t j = std::max(i - 9, 0); j < i - 1; ++j) {
            H = std::max(H, bars[j].m_nMaxPrice);
            L = std::min(L, bars[j].m_nMinPrice);
        }
        if (H == L) {
            s.K = s.D = 50;
            o.k[i] = o.d[i] = o.j[i] = 50;
        } else {
            const float rsv = (bars[i].m_nClosePrice - L) / (H - L) * 100.0f;
            s.K = (rsv + 2.0f * s.K) / 3.0f;
            s.D = (s.K + 2.0f * s.D) / 3.0f;
            o.k[i] = s.K;
            o.d[i] = s.D;
            o.j[i] = 3.0f * s.K - 2.0f * s.D;
        }
    }
    // The moving averages (the first period - 1 entries stay 0).
    auto average = [&](float* out, int32_t k, float& sum) {
        if (!out) return;
        for (int32_t i = 0; i < std::min(n, k); ++i) {
            sum += bars[i].m_nClosePrice;
            if (i < k - 1) out[i] = 0;
        }
        if (n < k) return;
        out[k - 1] = sum / float(k);
        for (int32_t i = k; i < n; ++i) {
            sum += bars[i].m_nClosePrice;
            sum -= bars[i - k].m_nClosePrice;
            out[i] = sum / float(k);
        }
    };
    average(o.ma5, kMa1, s.sum5);
    average(o.ma10, kMa2, s.sum10);
    // BOLL: the growing windows, then full ones.
    const float k = 2.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float c = bars[i].m_nClosePrice;
        s.S += c;
        if (i >= kBollPeriod) s.S -= bars[i - kBollPeriod].m_nClosePrice;
        const double window = i < kBollPeriod ? double(i + 1) : double(kBollPeriod);
        const auto m = static_cast<float>(s.S / window);
        const float dev = c - m;
        b.sq[kHistory - n + i] = dev * dev;
        if (i >= kBollPeriod) s.Q -= b.sq[kHistory - n + i - kBollPeriod];
        s.Q += b.sq[kHistory - n + i];
        const double divisor = i < kBollPeriod ? double(i + 1) : double(kBollPeriod);
        const auto sd = static_cast<float>(std::sqrt(std::max(0.0, s.Q / divisor)));
        o.mb[i] = m;
        o.ub[i] = m + sd * k;
        o.lb[i] = m - sd * k;
    }
    for (int32_t i = 0; i < n; ++i) {
        b.c[kHistory - n + i] = bars[i].m_nClosePrice;
        b.h[kHistory - n + i] = bars[i].m_nMaxPrice;
        b.l[kHistory - n + i] = bars[i].m_nMinPrice;
    }
}

// One block of len bars from bar `first`.
[[gnu::always_inline]] inline void block(const CKLine* __restrict bars, int32_t first, int32_t len,
                                         const Out& o, Chains& s, Buffers& b) {
    float* __restrict c = b.c;
    float* __restrict h = b.h;
    float* __restrict l = b.l;
    const CKLine* in = bars + first;
    for (int32_t i = 0; i < len; ++i) {
        c[kHistory + i] = in[i].m_nClosePrice;
        h[kHistory + i] = in[i].m_nMaxPrice;
        l[kHistory + i] = in[i].m_nMinPrice;
    }

    // Step 1, eight bars at a time.
    const int32_t end = kHistory + len;
    for (int32_t t = kHistory; t < end; t += kLanes) {
        const F8 C = load8(c + t);
        const F8 twoC = splat8(2.0f) * C;
        store8(b.t12 + t, twoC / splat8(kD12));
        store8(b.t26 + t, twoC / splat8(kD26));
        F8 H = load8(h + t - 1);
        F8 L = load8(l + t - 1);
        for (int32_t back = 9; back >= 2; --back) {
            const F8 x = load8(h + t - back);
            const F8 y = load8(l + t - back);
            H = x > H ? x : H;  // std::max(H, x)
            L = y < L ? y : L;  // std::min(L, y)
        }
        store8(b.rsv + t, (C - L) / (H - L) * splat8(100.0f));
        const I8 flat = H == L;
        std::memcpy(b.flat + t, &flat, sizeof flat);
    }

    // Step 2: the chains.
    float* __restrict dif = o.dif + first;
    float* __restrict dea = o.dea + first;
    float* __restrict K = o.k + first;
    float* __restrict D = o.d + first;
    float* __restrict mb = o.mb + first;
    const F4 a = {kA12, kA26, kA12, kA26};
    const F4 d = {kD12, kD26, kD12, kD26};
    F4 e = {s.e12, s.e26, s.e12, s.e26};
    float deaS = s.dea, kS = s.K, dS = s.D, sum5 = s.sum5, sum10 = s.sum10;
    double S = s.S;
    double Q = s.Q;
    // The next block's records are asked for while the chains run: its copy then reads
    // them from the cache. Worked out as a number: past the last bar the address is no
    // pointer into the bars, and a prefetch of it reads nothing.
    const uintptr_t next = reinterpret_cast<uintptr_t>(in + len);
    for (int32_t i = 0; i < len; ++i) {
        __builtin_prefetch(reinterpret_cast<const void*>(next + uintptr_t(i) * sizeof(CKLine)));
        const int32_t t = kHistory + i;
        const F4 twoCd = {b.t12[t], b.t26[t], b.t12[t], b.t26[t]};
        e = (a * e) / d + twoCd;
        const float x = e[0] - e[1];
        deaS = (kA9 * deaS) / kD9 + (kW9 * x) / kD9;
        dif[i] = x;
        dea[i] = deaS;
        if (b.flat[t]) {
            kS = dS = 50;
        } else {
            kS = (b.rsv[t] + 2.0f * kS) / 3.0f;
            dS = (kS + 2.0f * dS) / 3.0f;
        }
        K[i] = kS;
        D[i] = dS;
        const float ct = c[t];
        sum5 += ct;
        sum5 -= c[t - kMa1];
        b.s5[t] = sum5;
        sum10 += ct;
        sum10 -= c[t - kMa2];
        b.s10[t] = sum10;
        S += ct;
        S -= c[t - kBollPeriod];
        const auto m = static_cast<float>(S / double(kBollPeriod));
        const float dev = ct - m;
        const float sq = dev * dev;
        b.sq[t] = sq;
        Q -= b.sq[t - kBollPeriod];
        Q += sq;
        b.q[t] = Q;
        mb[i] = m;
    }
    s.e12 = e[0];
    s.e26 = e[1];
    s.dea = deaS;
    s.K = kS;
    s.D = dS;
    s.sum5 = sum5;
    s.sum10 = sum10;
    s.S = S;
    s.Q = Q;

    // Step 3, eight bars at a time; the last few one by one.
    float* __restrict bar = o.bar + first;
    float* __restrict J = o.j + first;
    float* __restrict ma5 = o.ma5 + first;
    float* __restrict ma10 = o.ma10 + first;
    float* __restrict ub = o.ub + first;
    float* __restrict lb = o.lb + first;
    int32_t i = 0;
    for (; i + kLanes <= len; i += kLanes) {
        const int32_t t = kHistory + i;
        store8(bar + i, load8(dif + i) - load8(dea + i));
        store8(J + i, splat8(3.0f) * load8(K + i) - splat8(2.0f) * load8(D + i));
        store8(ma5 + i, load8(b.s5 + t) / splat8(float(kMa1)));
        store8(ma10 + i, load8(b.s10 + t) / splat8(float(kMa2)));
        D4 lo, hi;
        std::memcpy(&lo, b.q + t, sizeof lo);
        std::memcpy(&hi, b.q + t + 4, sizeof hi);
        const D4 n = {double(kBollPeriod), double(kBollPeriod), double(kBollPeriod),
                      double(kBollPeriod)};
        const D4 zero = {0, 0, 0, 0};
        lo /= n;
        hi /= n;
        // std::max(0.0, v): v when 0 < v, else 0 (NaN included).
        lo = zero < lo ? lo : zero;
        hi = zero < hi ? hi : zero;
        const F8 sd = roots(lo, hi);
        const F8 m = load8(mb + i);
        store8(ub + i, m + sd * splat8(2.0f));
        store8(lb + i, m - sd * splat8(2.0f));
    }
    for (; i < len; ++i) {
        const int32_t t = kHistory + i;
        bar[i] = dif[i] - dea[i];
        J[i] = 3.0f * K[i] - 2.0f * D[i];
        ma5[i] = b.s5[t] / float(kMa1);
        ma10[i] = b.s10[t] / float(kMa2);
        const auto sd = static_cast<float>(std::sqrt(std::max(0.0, b.q[t] / kBollPeriod)));
        ub[i] = mb[i] + sd * 2.0f;
        lb[i] = mb[i] - sd * 2.0f;
    }

    // The block's last kHistory bars are the next block's history.
    for (float* v : {b.c, b.h, b.l, b.sq}) std::memmove(v, v + len, sizeof(float) * kHistory);
}

[[gnu::always_inline]] inline void blocks(const CKLine* bars, int32_t n, const Out& o, Chains& s,
                                          Buffers& b) {
    for (int32_t first = kFirst; first < n; first += kBlock)
        block(bars, first, std::min(kBlock, n - first), o, s, b);
}

void blocksPlain(const CKLine* bars, int32_t n, const Out& o, Chains& s, Buffers& b) {
    blocks(bars, n, o, s, b);
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2: eight lanes in one register.
[[gnu::target("avx2")]] void blocksAvx2(const CKLine* bars, int32_t n, const Out& o, Chains& s,
                                        Buffers& b) {
    blocks(bars, n, o, s, b);
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

void IndicatorPass::compute(const CKLine* bars, size_t count, IndicatorSeries& out) {
    const auto n = static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
    out.ma5.resize(n >= kMa1 ? size_t(n) : 0);
    out.ma10.resize(n >= kMa2 ? size_t(n) : 0);
    for (auto* v :
         {&out.dif, &out.dea, &out.bar, &out.k, &out.d, &out.j, &out.ub, &out.mb, &out.lb})
        v->resize(size_t(n));
    if (n == 0) return;
    const Out o{out.ma5.empty() ? nullptr : out.ma5.data(),
                out.ma10.empty() ? nullptr : out.ma10.data(),
                out.dif.data(),
                out.dea.data(),
                out.bar.data(),
                out.k.data(),
                out.d.data(),
                out.j.data(),
                out.ub.data(),
                out.mb.data(),
                out.lb.data()};
    Chains s;
    static thread_local Buffers buffers;
    firstBars(bars, std::min(n, kFirst), o, s, buffers);
    if (n <= kFirst) return;
#if defined(__x86_64__) || defined(__i386__)
    if (haveAvx2()) {
        blocksAvx2(bars, n, o, s, buffers);
        return;
    }
#endif
    blocksPlain(bars, n, o, s, buffers);
}
