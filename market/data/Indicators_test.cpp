/*
 * Checks the indicator arithmetic, the scales and shown range of the chart indicators, and the
 * mapping between bars and pixels. Short series with results worked out by hand pin the first bars
 * and the edge cases, while longer generated series compare calculate() with slower routes to the
 * same numbers. An indicator gets its bars through _klines or setData, calculate then fills its
 * curves, and setShowRange comes before the scales are read. Each test builds its own input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "market/data/CIndexExpMA.h"
#include "market/data/CKLineIndex.h"
#include "market/data/ChartFrame.h"

namespace {

// All four prices of a bar get the same value, so high equals low and any range an indicator sees
// comes from differences between bars.
std::vector<CKLine> closes(std::initializer_list<float> values) {
    std::vector<CKLine> out;
    for (float v : values) {
        CKLine k;
        k.m_nClosePrice = k.m_nOpenPrice = k.m_nMaxPrice = k.m_nMinPrice = v;
        out.push_back(k);
    }
    return out;
}

TEST(CIndexExpMA, MovingAverageKeepsTheFractions) {
    std::vector<float> r;
    auto bars = closes({10.6f, 11.6f, 12.6f});
    CIndexExpMA::ccMathMAwithlinetoi(bars, r, 3, 2);
    ASSERT_EQ(r.size(), 3u);
    // With period 2 the first bar has only itself to average, then (10.6 + 11.6) / 2 = 11.1 and
    // (11.6 + 12.6) / 2 = 12.1.
    EXPECT_FLOAT_EQ(r[0], 10.6f);
    EXPECT_FLOAT_EQ(r[1], 11.1f);
    EXPECT_FLOAT_EQ(r[2], 12.1f);
    // A period longer than the series: growing-window averages only.
    CIndexExpMA::ccMathMAwithlinetoi(bars, r, 3, 20);
    // r still held three averages from the call before, so a size of 3 shows that they were
    // replaced and not appended to.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_FLOAT_EQ(r[1], 11.1f);
    EXPECT_FLOAT_EQ(r[2], 11.6f);
    // Whole closes with whole averages give those averages.
    auto whole = closes({100, 102, 104, 90});
    CIndexExpMA::ccMathMAwithlinetoi(whole, r, 4, 2);
    // Plain equality works here because 101, 103 and (104 + 90) / 2 = 97 are exact in float.
    EXPECT_EQ(r, (std::vector<float>{100, 101, 103, 97}));
}

TEST(CIndexExpMA, Smoothing) {
    std::vector<float> r;
    auto bars = closes({10, 12});
    ASSERT_TRUE(CIndexExpMA::calcwithlinetoi(&bars, r, 2, 12, 2));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[0], 10);
    // The first close seeds the average and the second moves it by 2 / (12 + 1) of the difference:
    // 10 + 2 * 2 / 13 = 10.3077.
    EXPECT_NEAR(r[1], 10.3077, 1e-4);
    EXPECT_FALSE(CIndexExpMA::calcwithlinetoi(nullptr, r, 2, 12, 2));
    // One bar: the close itself, for both smoothings.
    auto one = closes({7.5f});
    ASSERT_TRUE(CIndexExpMA::calcwithlinetoi(&one, r, 1, 26, 2));
    EXPECT_EQ(r, std::vector<float>{7.5f});
    std::vector<float> in{7.5f}, out{1, 2, 3};
    // out starts with three entries and must end with one, so old contents may not survive a
    // successful call.
    ASSERT_TRUE(CIndexExpMA::calcwithitoi(in, out, 1, 9, 2));
    EXPECT_EQ(out, std::vector<float>{7.5f});
    // count 0 leaves the result alone.
    out = {1, 2};
    // The call still returns true, so a true result alone does not mean that out was written.
    ASSERT_TRUE(CIndexExpMA::calcwithitoi(in, out, 0, 9, 2));
    EXPECT_EQ(out.size(), 2u);
}

TEST(CIndexExpMA, RootMeanSquareGrowingWindow) {
    std::vector<float> in{1, 2, 3, 4, 5}, r;
    ASSERT_TRUE(CIndexExpMA::ccSSD(in, r, 5, 20));
    ASSERT_EQ(r.size(), 5u);
    double q = 0;
    for (int i = 0; i < 5; ++i) {
        q += in[i] * in[i];
        // Period 20 is longer than the series, so the divisor is the number of values so far; the
        // last one is sqrt(55 / 5), about 3.317.
        EXPECT_NEAR(r[i], std::sqrt(q / (i + 1)), 1e-5);
    }
    // Full window of 2 over 3, 4: sqrt((9 + 16) / 2).
    r.clear();
    ASSERT_TRUE(CIndexExpMA::ccSSD({1, 3, 4}, r, 3, 2));
    // The leading 1 has left the window by now; counting it would give sqrt(26 / 3), about 2.944.
    EXPECT_NEAR(r[2], std::sqrt(12.5), 1e-5);
}

TEST(KDJ, FirstBarsOfTheExample) {
    CKlineKDJ kdj;
    CKLine a;
    a.m_nMaxPrice = 10;
    a.m_nMinPrice = 8;
    a.m_nClosePrice = 9;
    CKLine b;
    b.m_nClosePrice = 11;
    b.m_nMaxPrice = 11;
    b.m_nMinPrice = 11;
    kdj._klines = {a, b};
    ASSERT_TRUE(kdj.calculate());
    // The close of 9 lies halfway between low 8 and high 10, a raw value of 50, so K, D and J all
    // start at 50.
    EXPECT_FLOAT_EQ(kdj._curves_k[0], 50);
    EXPECT_FLOAT_EQ(kdj._curves_d[0], 50);
    EXPECT_FLOAT_EQ(kdj._curves_j[0], 50);
    // The range over both bars is 8 to 11 and the close is at its top, a raw value of 100. K = 50
    // * 2/3 + 100 / 3 = 83.333, D = 50 * 2/3 + 83.333 / 3 = 61.111, and J = 3K - 2D = 127.778,
    // which shows that J is not held to 100.
    EXPECT_NEAR(kdj._curves_k[1], 83.333, 1e-3);
    EXPECT_NEAR(kdj._curves_d[1], 61.111, 1e-3);
    EXPECT_NEAR(kdj._curves_j[1], 127.778, 1e-3);
}

TEST(KDJ, FlatWindowGivesFifty) {
    CKlineKDJ kdj;
    kdj._klines = closes({5, 5, 5, 5, 5, 5, 5, 5, 5, 9});
    ASSERT_TRUE(kdj.calculate());
    EXPECT_FLOAT_EQ(kdj._curves_k[9], 50);
    // J = 3K - 2D, so with K at 50 this also requires D to be 50.
    EXPECT_FLOAT_EQ(kdj._curves_j[9], 50);
}

TEST(BOLL, OneBar) {
    CKlineBOLL boll;
    boll._klines = closes({9.5f});
    ASSERT_TRUE(boll.calculate());
    // The bar's own close: no deviation, the bands on the average.
    EXPECT_FLOAT_EQ(boll._resultMA[0], 9.5f);
    EXPECT_FLOAT_EQ(boll._resultUB[0], 9.5f);
    EXPECT_FLOAT_EQ(boll._resultLB[0], 9.5f);
}

TEST(BOLL, ScalesSpanBandsAndPrices) {
    CKlineBOLL boll;
    boll._klines = closes({110, 110});
    boll._klines[0].m_nMaxPrice = 120;
    boll._klines[1].m_nMinPrice = 100;
    ASSERT_TRUE(boll.calculate());
    boll.setShowRange(0, 1);
    // Both closes are 110, which puts the bands on 110; the ends of the scale therefore come from
    // the low of 100 and the high of 120, with their midpoint between them.
    EXPECT_FLOAT_EQ(boll.m_ScalesOfBOLL[0], 100);
    EXPECT_FLOAT_EQ(boll.m_ScalesOfBOLL[1], 110);
    EXPECT_FLOAT_EQ(boll.m_ScalesOfBOLL[2], 120);
    EXPECT_FLOAT_EQ(boll.maxScale(), 120);
    EXPECT_FLOAT_EQ(boll.minScale(), 100);
}

TEST(MACD, SingleBar) {
    CKlineMACD macd;
    macd._klines = closes({10});
    ASSERT_TRUE(macd.calculate());
    macd.setShowRange(0, 0);
    EXPECT_FLOAT_EQ(macd._curves1[0], 0);
    EXPECT_FLOAT_EQ(macd._curves2[0], 0);
    EXPECT_FLOAT_EQ(macd._result[0], 0);
    // The three curves are all 0 here, yet the scale must run from 0 to 1, so that the distance
    // between its ends is not zero.
    EXPECT_FLOAT_EQ(macd.maxScale(), 1);
    EXPECT_FLOAT_EQ(macd.minScale(), 0);
}

TEST(CKLineIndex, RangeClampsAndFactory) {
    CKlineKDJ kdj;
    auto list = platform::Array::make();
    for (int i = 0; i < 50; ++i)
        list->addObject(platform::Dictionary::make({{"last", "10.5"},
                                                    {"open", "10"},
                                                    {"high", "11"},
                                                    {"low", "9"},
                                                    {"time", "201412151030"}}));
    ASSERT_TRUE(kdj.setData(list));
    EXPECT_FLOAT_EQ(kdj._klines[0].m_nClosePrice, 10.5f);
    // Twelve digits do not fit in 32 bits, so this also checks that the time is kept in a wider
    // integer.
    EXPECT_EQ(kdj._klines[0].m_nTime, 201412151030);
    // A start before the first bar becomes 0 and an end of -1 becomes the last bar, 49, giving 49
    // - 0 + 1 = 50 shown bars.
    kdj.setShowRange(-4, -1);
    EXPECT_EQ(kdj._nStartPos, 0);
    EXPECT_EQ(kdj._nEndPos, 49);
    EXPECT_EQ(kdj.m_nShowCount, 50);
    EXPECT_FALSE(CKlineKDJ().setData(platform::Array::make()));
    EXPECT_TRUE(KLineHelper::CreateKLineIndexWithType("kdj"));
    EXPECT_TRUE(KLineHelper::CreateKLineIndexWithType("macd"));
    EXPECT_TRUE(KLineHelper::CreateKLineIndexWithType("boll"));
    // Type names are matched with their case, so only the lower-case spelling finds the indicator.
    EXPECT_FALSE(KLineHelper::CreateKLineIndexWithType("MACD"));
    EXPECT_FALSE(KLineHelper::CreateKLineIndexWithType("rsi"));
}

TEST(ChartFrame, Mapping) {
    ChartFrame f;
    f.left = 0;
    f.right = 60;
    f.width = 300;
    f.height = 100;
    f.top = 20;
    f.bottom = 10;
    // 300 pixels over 60 bars is 5 per bar, and x is the middle of the bar's slot: 0 * 5 + 2.5 and
    // 59 * 5 + 2.5.
    EXPECT_FLOAT_EQ(f.getX(0), 2.5f);
    EXPECT_FLOAT_EQ(f.getX(59), 297.5f);
    // getDay does not take the half slot off again, so the middle of bar 0 comes back as 0.5 and
    // not 0.
    EXPECT_FLOAT_EQ(f.getDay(2.5f), 0.5f);
    // Pixels grow downwards: the top value 20 maps to 0, the bottom value 10 to the full height,
    // and a value above the top goes negative because nothing clamps it.
    EXPECT_FLOAT_EQ(f.getY(20), 0);
    EXPECT_FLOAT_EQ(f.getY(10), 100);
    EXPECT_LT(f.getY(25), 0);
    f.right = f.left;
    // An empty bar range leaves no slot width to compute, so callers can get a non-finite x and
    // have to expect it.
    EXPECT_FALSE(std::isfinite(f.getX(3)));
}

}  // namespace

namespace {

// The one-pass MACD gives exactly what the smoothing operations give one after another.
TEST(MACD, OnePassMatchesTheSmoothings) {
    CKlineMACD macd;
    float p = 50;
    for (int i = 0; i < 500; ++i) {
        p += std::sin(float(i) * 0.7f) * 1.3f;
        CKLine k;
        k.m_nClosePrice = p;
        macd._klines.push_back(k);
    }
    ASSERT_TRUE(macd.calculate());
    std::vector<float> ema12, ema26, dea;
    const int n = 500;
    CIndexExpMA::calcwithlinetoi(&macd._klines, ema12, n, 12, 2);
    CIndexExpMA::calcwithlinetoi(&macd._klines, ema26, n, 26, 2);
    // ema12 becomes the difference of the two averages in place; the 9-period smoothing below must
    // read that difference, not the average.
    for (int i = 0; i < n; ++i) ema12[i] -= ema26[i];
    CIndexExpMA::calcwithitoi(ema12, dea, n, 9, 2);
    for (int i = 0; i < n; ++i) {
        // Exact equality, not a tolerance: reordering the float operations in either route can
        // change a last bit and fail this. The third curve is the plain difference, without a
        // factor of 2.
        ASSERT_EQ(macd._curves1[i], ema12[i]) << i;
        ASSERT_EQ(macd._curves2[i], dea[i]) << i;
        ASSERT_EQ(macd._result[i], ema12[i] - dea[i]) << i;
    }
}

}  // namespace

namespace {

// The one-pass bands give exactly what the moving average and root mean square give.
TEST(BOLL, OnePassMatchesTheArithmetic) {
    std::vector<CKLine> bars;
    float p = 1800;
    for (int i = 0; i < 400; ++i) {
        p += std::sin(float(i) * 0.9f) * 7.3f;
        CKLine k;
        k.m_nClosePrice = p;
        bars.push_back(k);
    }
    CKlineBOLL boll;
    boll._klines = bars;
    ASSERT_TRUE(boll.calculate());
    std::vector<float> ma;
    CIndexExpMA::ccMathMAwithlinetoi(bars, ma, 400, 20);
    std::vector<float> dev(400), sd;
    // Each deviation is taken from the average at its own bar, not from the average of the window
    // it is later squared in, so the bands differ from a textbook standard deviation.
    for (int i = 0; i < 400; ++i) dev[i] = bars[i].m_nClosePrice - ma[i];
    CIndexExpMA::ccSSD(dev, sd, 400, 20);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(boll._resultMA[i], ma[i]) << i;
        ASSERT_EQ(boll._resultUB[i], ma[i] + sd[i] * 2.0f) << i;
        ASSERT_EQ(boll._resultLB[i], ma[i] - sd[i] * 2.0f) << i;
    }
}

}  // namespace

namespace bollBands {

// BOLL(20, 2) worked out plainly in double: each bar's mean of the up to 20 closes ending
// there, its deviation from that mean, and the root mean square of the deviations over the
// same bars.
struct Bands {
    std::vector<double> mid, up, low;
};

Bands plainBands(const std::vector<float>& c) {
    Bands b;
    std::vector<double> dev;
    for (size_t i = 0; i < c.size(); ++i) {
        // The test on i keeps the unsigned subtraction from wrapping on the first 19 bars. Bar 25
        // covers 6 to 25, twenty closes.
        const size_t from = i >= 19 ? i - 19 : 0;
        double sum = 0;
        for (size_t j = from; j <= i; ++j) sum += c[j];
        const double mean = sum / double(i - from + 1);
        // Stored before the squares are summed, since that loop reads dev[i] too. For closes 100
        // and 102 the deviations are 0 and 1, so bar 1 has sd = sqrt(1 / 2) and an upper band of
        // about 102.414.
        dev.push_back(c[i] - mean);
        double squares = 0;
        for (size_t j = from; j <= i; ++j) squares += dev[j] * dev[j];
        const double sd = std::sqrt(squares / double(i - from + 1));
        b.mid.push_back(mean);
        b.up.push_back(mean + 2 * sd);
        b.low.push_back(mean - 2 * sd);
    }
    return b;
}

// n closes around `base`: a slow swing of `swing` with a wobble, cut to `decimals` places.
std::vector<float> swingAround(double base, double swing, int decimals, size_t n) {
    std::vector<float> out;
    const double scale = std::pow(10.0, decimals);
    for (size_t i = 0; i < n; ++i) {
        const double v =
            base + swing * std::sin(double(i) * 0.21) + swing * 0.3 * std::cos(i * 1.7);
        // Rounding to the given decimals yields prices like quoted ones, which float mostly cannot
        // hold exactly.
        out.push_back(float(std::round(v * scale) / scale));
    }
    return out;
}

TEST(BOLL, BandsFollowThePriceAtEveryLevel) {
    struct Case {
        const char* name;
        std::vector<float> closes;
    };
    // The levels vary because float steps grow with the price, and the 6000-bar series would
    // reveal rounding error that builds up from bar to bar.
    const Case cases[] = {
        {"forex near 1.2", swingAround(1.2, 0.004, 5, 120)},
        {"forex near 0.68", swingAround(0.68, 0.002, 5, 60)},
        {"gold near 1300", swingAround(1300, 9, 2, 120)},
        {"gold over a long series", swingAround(1300, 9, 2, 6000)},
        {"whole closes", {100, 102, 104, 90, 96, 101, 99, 100, 98, 97, 103, 105}},
        {"one close throughout", std::vector<float>(30, 1.1873f)},
    };
    for (const Case& c : cases) {
        CKlineBOLL boll;
        for (float v : c.closes) {
            CKLine k;
            k.m_nClosePrice = k.m_nOpenPrice = k.m_nMaxPrice = k.m_nMinPrice = v;
            boll._klines.push_back(k);
        }
        ASSERT_TRUE(boll.calculate()) << c.name;
        const Bands want = plainBands(c.closes);
        ASSERT_EQ(boll._resultMA.size(), c.closes.size()) << c.name;
        for (size_t i = 0; i < c.closes.size(); ++i) {
            // A few float steps of the price itself.
            const double tol = 4e-7 * std::fabs(want.mid[i]) + 1e-6;
            ASSERT_NEAR(boll._resultMA[i], want.mid[i], tol) << c.name << ", bar " << i;
            ASSERT_NEAR(boll._resultUB[i], want.up[i], tol) << c.name << ", bar " << i;
            ASSERT_NEAR(boll._resultLB[i], want.low[i], tol) << c.name << ", bar " << i;
        }
    }
}

TEST(BOLL, WholeAveragesStayAsTheyWere) {
    // Whole closes whose averages are whole: the middle band is those averages, and a bar
    // that lies on its average with no deviation before it has the bands on it too.
    CKlineBOLL boll;
    boll._klines = closes({110, 110, 116, 108});
    ASSERT_TRUE(boll.calculate());
    // Four bars never fill the window, so these are averages of everything so far: 336 / 3 = 112
    // and 444 / 4 = 111.
    EXPECT_EQ(boll._resultMA, (std::vector<float>{110, 110, 112, 111}));
    EXPECT_FLOAT_EQ(boll._resultUB[1], 110);
    EXPECT_FLOAT_EQ(boll._resultLB[1], 110);
}

}  // namespace bollBands
