#include "market/data/CKLineIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "market/data/CIndexExpMA.h"
#include "market/data/IndicatorPass.h"

namespace {

// sqrt(max(0, q / divisor)) as float for two sums of squares at once: exactly what each gives
// alone, with half the divisions and roots.
inline void deviations(double q0, double q1, double divisor, float& sd0, float& sd1) {
#if defined(__SSE2__)
    // _mm_max_pd(x, 0) is x > 0 ? x : 0, which is std::max(0.0, x), NaN and -0 included.
    const __m128d v = _mm_div_pd(_mm_set_pd(q1, q0), _mm_set1_pd(divisor));
    const __m128d r = _mm_sqrt_pd(_mm_max_pd(v, _mm_setzero_pd()));
    sd0 = static_cast<float>(_mm_cvtsd_f64(r));
    sd1 = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(r, r)));
#else
    sd0 = static_cast<float>(std::sqrt(std::max(0.0, q0 / divisor)));
    sd1 = static_cast<float>(std::sqrt(std::max(0.0, q1 / divisor)));
#endif
}

// How many bars ahead the passes over the bars ask for them: the next bars are then read from
// the cache while the chains of divisions of the current ones run.
constexpr int32_t kPrefetchAhead = 64;

// Asks for the bar kPrefetchAhead after bar i. The address is worked out as a number: past
// the last bar it is no pointer into the series, and a prefetch of it reads nothing.
inline void prefetchAhead(const CKLine* bars, int32_t i) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(bars + i) + kPrefetchAhead * sizeof(CKLine);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
}

// A BOLL pass over the bars with full windows (CKlineBOLL::onePass): the bars, the three
// series (appended to; the average's entry of bar i at ma[base + i]) and the running sums
// carried over from the first bars.
struct BandsPass {
    const CKLine* bars;
    std::vector<float>& ma;
    std::vector<float>& ub;
    std::vector<float>& lb;
    size_t base;
    float k;
    double S;
    double Q;
};

// The bands of bars from..n-1. The deviation leaving the window is computed again from its
// bar's close and average, exactly as it was computed when it entered. The roots of two bars
// are taken together.
template <int32_t kPeriod>
[[gnu::always_inline]] inline void fullWindows(BandsPass& p, int32_t period, int32_t from,
                                               int32_t n) {
    const int32_t N = kPeriod > 0 ? kPeriod : period;
    const CKLine* bars = p.bars;
    double S = p.S;
    double Q = p.Q;
    struct Step {
        double squares;
        float average;
    };
    // The chain of sums for one bar.
    auto next = [&](int32_t i) {
        prefetchAhead(bars, i);
        const float c = bars[i].m_nClosePrice;
        S += c;
        S -= bars[i - N].m_nClosePrice;
        const auto m = static_cast<float>(S / double(N));
        const float dev = c - m;
        const float old = bars[i - N].m_nClosePrice - p.ma[p.base + size_t(i - N)];
        const float out = old * old;
        const float in = dev * dev;
        Q -= out;
        Q += in;
        p.ma.push_back(m);
        return Step{Q, m};
    };
    auto bands = [&](float m, float sd) {
        p.ub.push_back(m + sd * p.k);
        p.lb.push_back(m - sd * p.k);
    };
    int32_t i = from;
    for (; i + 1 < n; i += 2) {
        const Step a = next(i);
        const Step b = next(i + 1);
        float sdA, sdB;
        deviations(a.squares, b.squares, N, sdA, sdB);
        bands(a.average, sdA);
        bands(b.average, sdB);
    }
    if (i < n) {
        const Step a = next(i);
        bands(a.average, static_cast<float>(std::sqrt(std::max(0.0, a.squares / N))));
    }
}

}  // namespace

// ---- CKLineIndex ----

void CKLineIndex::appendKlines(const platform::List& bars, std::vector<CKLine>& out) {
    if (!bars) return;
    out.reserve(out.size() + bars->count());
    for (size_t i = 0; i < bars->count(); ++i) {
        const platform::Dict d = bars->objectAtIndex(i).asDict();
        if (!d) continue;
        CKLine k;
        k.m_nClosePrice = d->objectForKey("last").floatValue();
        k.m_nOpenPrice = d->objectForKey("open").floatValue();
        k.m_nMaxPrice = d->objectForKey("high").floatValue();
        k.m_nMinPrice = d->objectForKey("low").floatValue();
        k.m_nTime = d->objectForKey("time").integerValue();
        out.push_back(k);
    }
}

void CKLineIndex::originalDataToKline(const platform::List& bars) {
    appendKlines(bars, _klines);
}

bool CKLineIndex::setData(const platform::List& bars) {
    if (!bars || bars->count() == 0) return false;
    originalDataToKline(bars);
    return calculateAll();
}

bool CKLineIndex::setKlines(const std::vector<CKLine>& bars) {
    _klines.insert(_klines.end(), bars.begin(), bars.end());
    return calculateAll();
}

bool CKLineIndex::takeSeries(const std::vector<CKLine>& bars, const IndicatorSeries& series) {
    if (!_klines.empty() || series.dif.size() != bars.size()) return setKlines(bars);
    _klines = bars;
    if (_klines.empty() || !adoptSeries(series)) return calculateAll();
    _nStartPos = 0;
    m_nShowCount = static_cast<int32_t>(_klines.size());
    return true;
}

bool CKLineIndex::calculateAll() {
    _nStartPos = 0;
    m_nShowCount = static_cast<int32_t>(_klines.size());
    if (_klines.empty()) return false;
    return calculate();
}

bool CKLineIndex::clampRange(int32_t start, int32_t end) {
    const auto n = static_cast<uint32_t>(_klines.size());
    if (start < 0) start = 0;
    if (static_cast<uint32_t>(end) >= n) end = static_cast<int32_t>(n) - 1;
    _nStartPos = start;
    _nEndPos = end;
    m_nShowCount = end - start + 1;
    // A start past the last bar (or no bars) has nothing to scale.
    return n > 0 && static_cast<uint32_t>(start) < n && start <= end;
}

void CKLineIndex::setShowRange(int32_t start, int32_t end) {
    clampRange(start, end);
}

// ---- MACD ----

bool CKlineMACD::calculate() {
    // EMA12, EMA26 and DEA = EMA9 of DIF, exactly as CIndexExpMA's smoothings compute them
    // (the same float operations in the same order), in one pass: the three chains of
    // divisions then overlap instead of running one after another.
    const auto n = static_cast<int32_t>(_klines.size());
    _curves1.clear();
    _curves2.clear();
    _result.clear();
    if (n == 0) return true;
    // Appended, not written into sized series: zeroing them first would cost a pass over
    // memory, while appending costs nothing beside the chains of divisions.
    _curves1.reserve(size_t(n));
    _curves2.reserve(size_t(n));
    _result.reserve(size_t(n));
    const CKLine* k = _klines.data();
    const float a12 = float(12 + 1 - 2), d12 = float(12 + 1);
    const float a26 = float(26 + 1 - 2), d26 = float(26 + 1);
    const float a9 = float(9 + 1 - 2), d9 = float(9 + 1), w9 = 2.0f;
    // EMA12 and EMA26 side by side in the lanes of one vector (lanes 2 and 3 repeat them):
    // each lane computes exactly its scalar expression, with half the divisions issued.
    using Lanes = float __attribute__((vector_size(16)));
    const Lanes a = {a12, a26, a12, a26};
    const Lanes d = {d12, d26, d12, d26};
    const float c0 = k[0].m_nClosePrice;
    Lanes e = {c0, c0, c0, c0};
    float dea = c0 - c0;
    _curves1.push_back(dea);
    _curves2.push_back(dea);
    _result.push_back(0);
    for (int32_t i = 1; i < n; ++i) {
        prefetchAhead(k, i);
        const float twoC = 2.0f * k[i].m_nClosePrice;
        const Lanes c = {twoC, twoC, twoC, twoC};
        e = (a * e) / d + c / d;
        const float dif = e[0] - e[1];
        dea = (a9 * dea) / d9 + (w9 * dif) / d9;
        _curves1.push_back(dif);
        _curves2.push_back(dea);
        _result.push_back(dif - dea);
    }
    return true;
}

bool CKlineMACD::adoptSeries(const IndicatorSeries& s) {
    _curves1 = s.dif;
    _curves2 = s.dea;
    _result = s.bar;
    return true;
}

void CKlineMACD::setShowRange(int32_t start, int32_t end) {
    if (!clampRange(start, end) || _result.size() < _klines.size()) return;
    m_nMax = std::fabs(_result[_nStartPos]);
    m_nMax1 = m_nMin1 = _curves1[_nStartPos];
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        m_nMax = std::max(m_nMax, std::fabs(_result[i]));
        m_nMax1 = std::max({m_nMax1, _curves1[i], _curves2[i]});
        m_nMin1 = std::min({m_nMin1, _curves1[i], _curves2[i]});
    }
    if (m_nMax1 == m_nMin1) m_nMax1 = m_nMin1 + 1;
}

float CKlineMACD::maxScale() const {
    return std::max(m_nMax, m_nMax1);
}
float CKlineMACD::minScale() const {
    return std::min(m_nMin1, -m_nMax);
}

// ---- KDJ ----

bool CKlineKDJ::calculate() {
    // Every bar's window is the up to nine bars before it (bar i itself is not in it); its
    // highest high and lowest low are taken from bar i - 1 back to the oldest in the order
    // below, so NaNs and signed zeros come out the same however the loop is written.
    const auto n = static_cast<int32_t>(_klines.size());
    const size_t size = size_t(std::max(n, 1));  // bar 0's entry even without bars
    _curves_k.clear();
    _curves_d.clear();
    _curves_j.clear();
    // Appended, as MACD's series are.
    _curves_k.reserve(size);
    _curves_d.reserve(size);
    _curves_j.reserve(size);
    auto append = [this](float K, float D, float J) {
        _curves_k.push_back(K);
        _curves_d.push_back(D);
        _curves_j.push_back(J);
    };
    append(50, 50, 50);
    const CKLine* k = _klines.data();
    float prevK = 50, prevD = 50;
    auto step = [&](int32_t i, float H, float L) {
        if (H == L) {
            prevK = prevD = 50;
            append(50, 50, 50);
            return;
        }
        const float rsv = (k[i].m_nClosePrice - L) / (H - L) * 100.0f;
        const float K = (rsv + 2.0f * prevK) / 3.0f;
        const float D = (K + 2.0f * prevD) / 3.0f;
        prevK = K;
        prevD = D;
        append(K, D, 3.0f * K - 2.0f * D);
    };
    // Windows that reach back to bar 0.
    const int32_t partial = std::min(n, 9);
    for (int32_t i = 1; i < partial; ++i) {
        float H = k[i - 1].m_nMaxPrice;
        float L = k[i - 1].m_nMinPrice;
        for (int32_t j = 0; j < i - 1; ++j) {
            H = std::max(H, k[j].m_nMaxPrice);
            L = std::min(L, k[j].m_nMinPrice);
        }
        step(i, H, L);
    }
    // Full windows: bar i - 1, then bars i - 9 up to i - 2.
    for (int32_t i = 9; i < n; ++i) {
        prefetchAhead(k, i);
        const CKLine* w = k + (i - 9);
        float H = w[8].m_nMaxPrice;
        float L = w[8].m_nMinPrice;
        H = std::max(H, w[0].m_nMaxPrice);
        L = std::min(L, w[0].m_nMinPrice);
        H = std::max(H, w[1].m_nMaxPrice);
        L = std::min(L, w[1].m_nMinPrice);
        H = std::max(H, w[2].m_nMaxPrice);
        L = std::min(L, w[2].m_nMinPrice);
        H = std::max(H, w[3].m_nMaxPrice);
        L = std::min(L, w[3].m_nMinPrice);
        H = std::max(H, w[4].m_nMaxPrice);
        L = std::min(L, w[4].m_nMinPrice);
        H = std::max(H, w[5].m_nMaxPrice);
        L = std::min(L, w[5].m_nMinPrice);
        H = std::max(H, w[6].m_nMaxPrice);
        L = std::min(L, w[6].m_nMinPrice);
        H = std::max(H, w[7].m_nMaxPrice);
        L = std::min(L, w[7].m_nMinPrice);
        step(i, H, L);
    }
    return true;
}

bool CKlineKDJ::adoptSeries(const IndicatorSeries& s) {
    _curves_k = s.k;
    _curves_d = s.d;
    _curves_j = s.j;
    return true;
}

void CKlineKDJ::setShowRange(int32_t start, int32_t end) {
    if (!clampRange(start, end) || _curves_k.size() < _klines.size()) return;
    _max = _min = _curves_k[_nStartPos];
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        _max = std::max({_max, _curves_k[i], _curves_d[i], _curves_j[i]});
        _min = std::min({_min, _curves_k[i], _curves_d[i], _curves_j[i]});
    }
    if (_max == _min) _max = _min + 1;
}

// ---- BOLL ----

CKlineBOLL::CKlineBOLL()
    : UBColor(platform::Color::yellow()),
      MAColor(platform::Color::white()),
      LBColor(platform::Color::purple()) {}

bool CKlineBOLL::calculate() {
    const auto n = static_cast<int32_t>(_klines.size());
    if (m_nPeriod >= 1 && m_Curves_type == 1) return calculateOnePass();
    std::vector<float> ma;
    CIndexExpMA::ccMovingAveragewithlinetoi(_klines, ma, n, m_nPeriod, m_Curves_type);
    if (static_cast<int32_t>(ma.size()) != n) return false;
    std::vector<float> deviation(n);
    for (int32_t i = 0; i < n; ++i) deviation[i] = _klines[i].m_nClosePrice - ma[i];
    std::vector<float> sd;
    CIndexExpMA::ccSSD(deviation, sd, n, m_nPeriod);
    const float k = static_cast<float>(m_BOLL_K);
    const size_t base = _resultUB.size();
    _resultUB.resize(base + n);
    _resultMA.resize(base + n);
    _resultLB.resize(base + n);
    for (int32_t i = 0; i < n; ++i) {
        const float m = ma[i];
        _resultMA[base + i] = m;
        _resultUB[base + i] = m + sd[i] * k;
        _resultLB[base + i] = m - sd[i] * k;
    }
    return true;
}

bool CKlineBOLL::calculateOnePass() {
    // The usual period has its own copy of the loop, with the window's length a constant.
    return m_nPeriod == 20 ? onePass<20>(20) : onePass<0>(m_nPeriod);
}

template <int32_t kPeriod>
bool CKlineBOLL::onePass(int32_t period) {
    // The moving average (CIndexExpMA::ccMathMAwithlinetoi), the deviations and their root
    // mean square (CIndexExpMA::ccSSD) with the same float and double operations in the same
    // order, in one pass, appended to the series (as MACD's are).
    const auto n = static_cast<int32_t>(_klines.size());
    const int32_t N = kPeriod > 0 ? kPeriod : period;
    const float k = static_cast<float>(m_BOLL_K);
    const CKLine* bars = _klines.data();
    const size_t base = _resultMA.size();
    _resultUB.reserve(_resultUB.size() + size_t(n));
    _resultMA.reserve(base + size_t(n));
    _resultLB.reserve(_resultLB.size() + size_t(n));
    double S = 0;
    double Q = 0;
    const int32_t growing = std::min(n, N);
    for (int32_t i = 0; i < growing; ++i) {
        const float c = bars[i].m_nClosePrice;
        S += c;
        const auto m = static_cast<float>(S / double(i + 1));
        const float dev = c - m;
        const float sq = dev * dev;
        Q += sq;
        const auto sd = static_cast<float>(std::sqrt(std::max(0.0, Q / (i + 1))));
        _resultMA.push_back(m);
        _resultUB.push_back(m + sd * k);
        _resultLB.push_back(m - sd * k);
    }
    BandsPass pass{bars, _resultMA, _resultUB, _resultLB, base, k, S, Q};
    fullWindows<kPeriod>(pass, N, growing, n);
    return true;
}

bool CKlineBOLL::adoptSeries(const IndicatorSeries& s) {
    // The pass computes the usual band (20 bars, 2 deviations, simple average) only; the
    // series are appended to, so only empty ones are taken.
    if (m_BOLL_K != 2 || m_nPeriod != 20 || m_Curves_type != 1 || !_resultMA.empty()) return false;
    _resultUB = s.ub;
    _resultMA = s.mb;
    _resultLB = s.lb;
    return true;
}

void CKlineBOLL::setShowRange(int32_t start, int32_t end) {
    if (!clampRange(start, end) || _resultLB.size() < _klines.size()) return;
    float hi = 0;
    float lo = _resultLB[_nStartPos];
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        hi = std::max({hi, _resultUB[i], _resultLB[i]});
        lo = std::min({lo, _resultUB[i], _resultLB[i]});
    }
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        hi = std::max({hi, _klines[i].m_nMaxPrice, _klines[i].m_nMinPrice});
        lo = std::min({lo, _klines[i].m_nMaxPrice, _klines[i].m_nMinPrice});
    }
    for (int k = 0; k < 3; ++k) m_ScalesOfBOLL[k] = lo + (hi - lo) * 0.5f * float(k);
}

// ---- factory ----

std::shared_ptr<CKLineIndex> KLineHelper::CreateKLineIndexWithType(std::string_view type) {
    if (type == "kdj") return std::make_shared<CKlineKDJ>();
    if (type == "boll") return std::make_shared<CKlineBOLL>();
    if (type == "macd") return std::make_shared<CKlineMACD>();
    return nullptr;
}
