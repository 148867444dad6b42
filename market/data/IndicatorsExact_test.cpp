// The indicator series are pinned bit for bit: a chart must draw the same lines on every
// processor and with every compiler setting (a fused multiply-add changes the last bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "market/data/CIndexExpMA.h"
#include "market/data/CKLineIndex.h"
#include "market/data/DrawLineData.h"
#include "market/data/IndicatorPass.h"

namespace {

// 3,000 bars (or `count`) of a walk in cents from a linear congruential generator: the prices
// are exact whatever the platform's maths library. Every 50th run of bars stands still, so flat
// KDJ windows occur too.
std::vector<CKLine> walk(size_t count = 3000) {
    std::vector<CKLine> bars(count);
    uint32_t seed = 20140101;
    int32_t cents = 180000;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (size_t i = 0; i < bars.size(); ++i) {
        const bool still = (i / 10) % 50 == 7;
        const int32_t open = cents;
        if (!still) cents += int32_t(next() % 2001) - 1000;
        const int32_t up = still ? 0 : int32_t(next() % 400);
        const int32_t down = still ? 0 : int32_t(next() % 400);
        bars[i].m_nOpenPrice = float(open) / 100.0f;
        bars[i].m_nClosePrice = float(cents) / 100.0f;
        bars[i].m_nMaxPrice = float(std::max(open, cents) + up) / 100.0f;
        bars[i].m_nMinPrice = float(std::min(open, cents) - down) / 100.0f;
        bars[i].m_nTime = 201401010000 + int64_t(i);
    }
    return bars;
}

struct Digest {
    uint64_t hash = 1469598103934665603ull;
    size_t count = 0;
    void add(const std::vector<float>& series) {
        for (float v : series) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
            ++count;
        }
    }
};

// The series as the per-indicator code computes them.
IndicatorSeries perIndicator(const std::vector<CKLine>& bars) {
    IndicatorSeries s;
    std::vector<float> closes;
    for (const CKLine& k : bars) closes.push_back(k.m_nClosePrice);
    s.ma5 = DrawLineData::movingAverage(closes, 5);
    s.ma10 = DrawLineData::movingAverage(closes, 10);
    if (bars.empty()) return s;  // no indicator computes without bars
    CKlineMACD macd;
    CKlineKDJ kdj;
    CKlineBOLL boll;
    for (CKLineIndex* index : std::initializer_list<CKLineIndex*>{&macd, &kdj, &boll}) {
        index->_klines = bars;
        EXPECT_TRUE(index->calculate());
    }
    s.dif = macd._curves1;
    s.dea = macd._curves2;
    s.bar = macd._result;
    s.k = kdj._curves_k;
    s.d = kdj._curves_d;
    s.j = kdj._curves_j;
    s.ub = boll._resultUB;
    s.mb = boll._resultMA;
    s.lb = boll._resultLB;
    return s;
}

// The digests of a set of series: the averages, MACD, KDJ and BOLL, each over its series.
struct SeriesDigests {
    Digest ma, macd, kdj, boll;
    explicit SeriesDigests(const IndicatorSeries& s) {
        for (const auto* v : {&s.ma5, &s.ma10}) ma.add(*v);
        for (const auto* v : {&s.dif, &s.dea, &s.bar}) macd.add(*v);
        for (const auto* v : {&s.k, &s.d, &s.j}) kdj.add(*v);
        for (const auto* v : {&s.ub, &s.mb, &s.lb}) boll.add(*v);
    }
};

IndicatorSeries onePass(const std::vector<CKLine>& bars) {
    IndicatorSeries s;
    IndicatorPass::compute(bars.data(), bars.size(), s);
    return s;
}

TEST(IndicatorsExact, SeriesAreBitForBit) {
    const std::vector<CKLine> bars = walk();
    std::vector<float> closes;
    for (const CKLine& k : bars) closes.push_back(k.m_nClosePrice);

    // The per-indicator code and the one pass give the same digests.
    for (const IndicatorSeries& series : {perIndicator(bars), onePass(bars)}) {
        const SeriesDigests d(series);
        EXPECT_EQ(d.ma.count, 6000u);
        EXPECT_EQ(d.macd.count, 9000u);
        EXPECT_EQ(d.kdj.count, 9000u);
        EXPECT_EQ(d.boll.count, 9000u);
        EXPECT_EQ(d.ma.hash, 16688448045852519547ull);
        EXPECT_EQ(d.macd.hash, 10330002892195886549ull);
        EXPECT_EQ(d.kdj.hash, 14883076528276808713ull);
        EXPECT_EQ(d.boll.hash, 5461598979795105181ull);
    }

    // The pair computed side by side is the same as each alone.
    const auto pair = DrawLineData::movingAverages(closes, 5, 10);
    EXPECT_EQ(pair[0], DrawLineData::movingAverage(closes, 5));
    EXPECT_EQ(pair[1], DrawLineData::movingAverage(closes, 10));
    const auto reversed = DrawLineData::movingAverages(closes, 10, 5);
    EXPECT_EQ(reversed[0], pair[1]);
    EXPECT_EQ(reversed[1], pair[0]);
    const std::vector<float> few(closes.begin(), closes.begin() + 7);
    EXPECT_EQ(DrawLineData::movingAverages(few, 5, 10)[0], DrawLineData::movingAverage(few, 5));
    EXPECT_TRUE(DrawLineData::movingAverages(few, 5, 10)[1].empty());
}

// Bars with the values that make floating point order-sensitive: NaN, infinities, zeros of
// both signs, values far past any price, and a flat stretch.
std::vector<CKLine> oddBars() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {12.5f,  -0.0f,  0.0f,  3e18f, 9e18f, -7.25f, nan,     100.0f,
                            101.5f, inf,    -inf,  99.0f, 99.0f, 99.0f,  99.0f,   99.0f,
                            99.0f,  99.0f,  99.0f, 99.0f, 99.0f, 1e-40f, -1e-40f, 5.0f,
                            2e19f,  -2e19f, 7.0f,  8.0f,  -0.0f, 6.5f};
    std::vector<CKLine> bars;
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < std::size(values); ++i) {
            CKLine k;
            const float v = values[(i * 7 + size_t(round) * 3) % std::size(values)];
            k.m_nClosePrice = v;
            k.m_nMaxPrice = values[(i * 5 + size_t(round)) % std::size(values)];
            k.m_nMinPrice = values[(i * 11 + size_t(round) * 2) % std::size(values)];
            k.m_nOpenPrice = v;
            bars.push_back(k);
        }
    }
    return bars;
}

// Bit for bit, except that any NaN matches any NaN: which of two NaN operands an operation
// passes on (and so the sign and payload) is left to the compiler's choice of operand order.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
    }
    return true;
}

// KDJ as a plain loop over each bar's window.
void plainKdj(const std::vector<CKLine>& k, std::vector<float>& K, std::vector<float>& D,
              std::vector<float>& J) {
    K = {50};
    D = {50};
    J = {50};
    for (size_t i = 1; i < k.size(); ++i) {
        float H = k[i - 1].m_nMaxPrice;
        float L = k[i - 1].m_nMinPrice;
        for (size_t j = i >= 9 ? i - 9 : 0; j + 1 < i; ++j) {
            H = std::max(H, k[j].m_nMaxPrice);
            L = std::min(L, k[j].m_nMinPrice);
        }
        if (H == L) {
            K.push_back(50);
            D.push_back(50);
            J.push_back(50);
            continue;
        }
        const float rsv = (k[i].m_nClosePrice - L) / (H - L) * 100.0f;
        const float k1 = (rsv + 2.0f * K.back()) / 3.0f;
        const float d1 = (k1 + 2.0f * D.back()) / 3.0f;
        K.push_back(k1);
        D.push_back(d1);
        J.push_back(3.0f * k1 - 2.0f * d1);
    }
}

TEST(IndicatorsExact, OddValuesGiveWhatThePlainArithmeticGives) {
    const std::vector<CKLine> bars = oddBars();
    const auto n = static_cast<int32_t>(bars.size());

    std::vector<float> closes;
    for (const CKLine& k : bars) closes.push_back(k.m_nClosePrice);
    const auto pair = DrawLineData::movingAverages(closes, 5, 10);
    EXPECT_TRUE(sameBits(pair[0], DrawLineData::movingAverage(closes, 5)));
    EXPECT_TRUE(sameBits(pair[1], DrawLineData::movingAverage(closes, 10)));

    CKlineMACD macd;
    macd._klines = bars;
    ASSERT_TRUE(macd.calculate());
    std::vector<float> ema12, ema26, dea;
    CIndexExpMA::calcwithlinetoi(&bars, ema12, n, 12, 2);
    CIndexExpMA::calcwithlinetoi(&bars, ema26, n, 26, 2);
    std::vector<float> dif(static_cast<size_t>(n)), bar(static_cast<size_t>(n));
    for (size_t i = 0; i < size_t(n); ++i) dif[i] = ema12[i] - ema26[i];
    CIndexExpMA::calcwithitoi(dif, dea, n, 9, 2);
    for (size_t i = 0; i < size_t(n); ++i) bar[i] = i == 0 ? 0.0f : dif[i] - dea[i];
    EXPECT_TRUE(sameBits(macd._curves1, dif));
    EXPECT_TRUE(sameBits(macd._curves2, dea));
    EXPECT_TRUE(sameBits(macd._result, bar));

    CKlineKDJ kdj;
    kdj._klines = bars;
    ASSERT_TRUE(kdj.calculate());
    std::vector<float> K, D, J;
    plainKdj(bars, K, D, J);
    EXPECT_TRUE(sameBits(kdj._curves_k, K));
    EXPECT_TRUE(sameBits(kdj._curves_d, D));
    EXPECT_TRUE(sameBits(kdj._curves_j, J));

    for (int32_t period : {20, 7}) {
        CKlineBOLL boll;
        boll.m_nPeriod = period;
        boll._klines = bars;
        ASSERT_TRUE(boll.calculate());
        std::vector<float> ma;
        CIndexExpMA::ccMathMAwithlinetoi(bars, ma, n, period);
        const size_t count = static_cast<size_t>(n);
        std::vector<float> dev(count), sd, mid(count), up(count), low(count);
        for (size_t i = 0; i < size_t(n); ++i) dev[i] = bars[i].m_nClosePrice - ma[i];
        CIndexExpMA::ccSSD(dev, sd, n, period);
        for (size_t i = 0; i < size_t(n); ++i) {
            mid[i] = ma[i];
            up[i] = mid[i] + sd[i] * 2.0f;
            low[i] = mid[i] - sd[i] * 2.0f;
        }
        EXPECT_TRUE(sameBits(boll._resultMA, mid)) << period;
        EXPECT_TRUE(sameBits(boll._resultUB, up)) << period;
        EXPECT_TRUE(sameBits(boll._resultLB, low)) << period;
    }
}

// Every series of the one pass against the per-indicator code, over the lengths where the
// pass changes step (the first bars one by one, then blocks of 256) and over many blocks.
TEST(IndicatorsExact, OnePassGivesWhatEachIndicatorGives) {
    const std::vector<CKLine> odd = oddBars();
    const std::vector<CKLine> long_ = walk(40000);
    struct Case {
        const std::vector<CKLine>* bars;
        size_t count;
    };
    std::vector<Case> cases;
    for (size_t n = 0; n <= 70; ++n) cases.push_back({&long_, n});
    for (size_t n : {287u, 288u, 289u, 290u, 543u, 544u, 545u, 3001u, 40000u})
        cases.push_back({&long_, n});
    for (size_t n = 0; n <= odd.size(); ++n) cases.push_back({&odd, n});
    for (const Case& c : cases) {
        const std::vector<CKLine> bars(c.bars->begin(), c.bars->begin() + long(c.count));
        const IndicatorSeries want = perIndicator(bars);
        const IndicatorSeries got = onePass(bars);
        const char* names[] = {"ma5", "ma10", "dif", "dea", "bar", "k", "d", "j", "ub", "mb", "lb"};
        const std::vector<float>* wants[] = {&want.ma5, &want.ma10, &want.dif, &want.dea,
                                             &want.bar, &want.k,    &want.d,   &want.j,
                                             &want.ub,  &want.mb,   &want.lb};
        const std::vector<float>* gots[] = {&got.ma5, &got.ma10, &got.dif, &got.dea,
                                            &got.bar, &got.k,    &got.d,   &got.j,
                                            &got.ub,  &got.mb,   &got.lb};
        // The walk has no NaN, so there this is bit for bit throughout.
        for (size_t s = 0; s < std::size(names); ++s)
            EXPECT_TRUE(sameBits(*gots[s], *wants[s]))
                << names[s] << (c.bars == &odd ? " of odd bars" : "") << ", n " << c.count;
    }
    // Series of an earlier pass are written over in place.
    IndicatorSeries reused = onePass(long_);
    IndicatorPass::compute(long_.data(), 500, reused);
    EXPECT_EQ(reused.k, perIndicator({long_.begin(), long_.begin() + 500}).k);
}

}  // namespace
