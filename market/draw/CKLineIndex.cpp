/*
 * Computes three chart indicators, MACD, KDJ and BOLL, over a list of price bars and draws them.
 * setData turns the bars into _klines and runs the subclass's calculate, which fills one curve
 * entry per bar, so a curve and _klines share their indexes. setShowRange then clamps the visible
 * window and, in the subclasses, finds the value range it spans. The draw methods come last: they
 * take the scale as max and min, store it in the ChartFrame and map bars and values to points
 * through it. Changing the bars or the window therefore calls for the earlier steps again before
 * drawing.
 */
#include "market/draw/CKLineIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "market/draw/CIndexExpMA.h"
#include "market/draw/ChartFrame.h"
#include "market/draw/GraphicHelper.h"
#include "platform/ui/View.h"

namespace {

// S / d truncating toward zero, as 64-bit division does; in 32 bits when both fit, where the
// quotient is the same and the division much cheaper.
inline int64_t quotient(int64_t S, int64_t d) {
    // The d > 0 test also keeps INT32_MIN / -1, which overflows in 32 bits, out of the short path.
    if (S >= INT32_MIN && S <= INT32_MAX && d > 0 && d <= INT32_MAX) return int32_t(S) / int32_t(d);
    return S / d;
}

// Float to a 64-bit whole number, toward zero; non-finite or out-of-range values give 0.
int64_t truncTo64(float v) {
    // The bound lies just under 2^63 (about 9.223e18); converting a float beyond the integer's
    // range is undefined in C++, so such values must be caught before the cast.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18f) return 0;
    return static_cast<int64_t>(v);
}

std::string format2(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.02f", double(v));
    return buf;
}

// Segments between consecutive bars of a series over the range.
void drawSeries(GraphicHelper& h, const ChartFrame& f, const std::vector<float>& s, int32_t from,
                int32_t to) {
    // Segment i needs s[i + 1], so the loop stops one short of the last bar. With 5 values and to
    // = 9, last is 4 and the final segment runs from 3 to 4; an empty series gives -1 and draws
    // nothing.
    const int32_t last = std::min<int32_t>(to, static_cast<int32_t>(s.size()) - 1);
    for (int32_t i = from; i < last; ++i) {
        h.drawLine(f.getX(float(i)), f.getY(s[i]), f.getX(float(i + 1)), f.getY(s[i + 1]));
    }
}

}  // namespace

// ---- CKLineIndex ----

void CKLineIndex::originalDataToKline(const platform::List& bars) {
    if (!bars) return;
    _klines.reserve(_klines.size() + bars->count());
    for (size_t i = 0; i < bars->count(); ++i) {
        const platform::Dict d = bars->objectAtIndex(i).asDict();
        // An entry that is no dictionary adds no bar, so positions in _klines can run behind those
        // in the list.
        if (!d) continue;
        CKLine k;
        k.m_nClosePrice = d->objectForKey("last").floatValue();
        k.m_nOpenPrice = d->objectForKey("open").floatValue();
        k.m_nMaxPrice = d->objectForKey("high").floatValue();
        k.m_nMinPrice = d->objectForKey("low").floatValue();
        k.m_nTime = d->objectForKey("time").integerValue();
        _klines.push_back(k);
    }
}

// Fails on a null or empty list before touching any state, and when no bar is held after the
// conversion. _nEndPos is not set here, so setShowRange has to follow before anything is drawn.
bool CKLineIndex::setData(const platform::List& bars) {
    if (!bars || bars->count() == 0) return false;
    originalDataToKline(bars);
    _nStartPos = 0;
    m_nShowCount = static_cast<int32_t>(_klines.size());
    if (_klines.empty()) return false;
    return calculate();
}

// Stores the range even when it returns false, so callers must check the result before indexing
// with it. With 100 bars, 90 to 120 becomes 90 to 99, a count of 10.
bool CKLineIndex::clampRange(int32_t start, int32_t end) {
    const auto n = static_cast<uint32_t>(_klines.size());
    if (start < 0) start = 0;
    // Compared unsigned, a negative end becomes a huge number and so means the last bar: with 100
    // bars, -1 gives 99.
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
    _curves1.reserve(n);
    _curves2.reserve(n);
    _result.reserve(n);
    const CKLine* k = _klines.data();
    // An average over N bars weighs its previous value by (N - 1) / (N + 1) and the new close by 2
    // / (N + 1). For N = 12, a previous 100 and a close of 113 give (11 * 100 + 2 * 113) / 13 =
    // 102.
    const float a12 = float(12 + 1 - 2), d12 = float(12 + 1);
    const float a26 = float(26 + 1 - 2), d26 = float(26 + 1);
    const float a9 = float(9 + 1 - 2), d9 = float(9 + 1), w9 = 2.0f;
    // Both averages start from the first close, so all three curves start at 0 and need some bars
    // to settle.
    float e12 = k[0].m_nClosePrice, e26 = k[0].m_nClosePrice;
    float dea = e12 - e26;
    _curves1.push_back(dea);
    _curves2.push_back(dea);
    _result.push_back(0);
    for (int32_t i = 1; i < n; ++i) {
        const float c = k[i].m_nClosePrice;
        e12 = (a12 * e12) / d12 + (2.0f * c) / d12;
        e26 = (a26 * e26) / d26 + (2.0f * c) / d26;
        const float dif = e12 - e26;
        dea = (a9 * dea) / d9 + (w9 * dif) / d9;
        _curves1.push_back(dif);
        _curves2.push_back(dea);
        _result.push_back(dif - dea);
    }
    return true;
}

// Finds the largest histogram size and, apart from it, the range of the two lines. When the range
// is unusable or the curves are not yet computed, the former scale stays.
void CKlineMACD::setShowRange(int32_t start, int32_t end) {
    if (!clampRange(start, end) || _result.size() < _klines.size()) return;
    m_nMax = std::fabs(_result[_nStartPos]);
    m_nMax1 = m_nMin1 = _curves1[_nStartPos];
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        m_nMax = std::max(m_nMax, std::fabs(_result[i]));
        m_nMax1 = std::max({m_nMax1, _curves1[i], _curves2[i]});
        m_nMin1 = std::min({m_nMin1, _curves1[i], _curves2[i]});
    }
    // Two flat, equal lines would give a range of no height, and the drawing divides by max - min.
    if (m_nMax1 == m_nMin1) m_nMax1 = m_nMin1 + 1;
}

// The scale holds the lines and a histogram band symmetric about zero, so zero stays inside it. A
// largest bar of 0.4 and lines from -0.2 to 1.5 give a scale of -0.4 to 1.5.
float CKlineMACD::maxScale() const {
    return std::max(m_nMax, m_nMax1);
}
float CKlineMACD::minScale() const {
    return std::min(m_nMin1, -m_nMax);
}

void CKlineMACD::drawHead(const platform::View& v, float max, float min) {
    GraphicHelper h;
    if (!h.valid()) return;
    const double H = v.frame().height();
    h.drawString(format2(max), 0, 1, v);
    // Screen y grows downward, so a value's height above min is taken from H; the 5 lifts the text
    // to straddle its line. With H = 100, max = 3 and min = -1, zero lies at 75 and its label at
    // 70.
    if (min < 0) h.drawString(format2(0), 0, H - (0 - min) * H / (max - min) - 5, v);
    h.drawString(format2(min), 0, H - 12, v);
}

void CKlineMACD::drawBody(const platform::View& v, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    // Set before the first getY, as the points below depend on this scale, and set even when there
    // is no context to draw in.
    f.top = max;
    f.bottom = min;
    if (!h.valid()) return;
    const double H = v.frame().height();
    const double W = v.frame().width();
    if (min < 0) {
        h.setColorWithcolor(platform::Color::brown());
        const double y = H - (0 - min) * H / (max - min);
        h.drawLine(0, y, W, y);
    }
    if (m_nShowCount < 2) return;
    const int32_t last = std::min<int32_t>(_nEndPos, static_cast<int32_t>(_result.size()) - 1);
    const double y0 = f.getY(0);
    // Each histogram bar is a stroke from the zero level to its value, red above zero and green
    // otherwise.
    for (int32_t i = _nStartPos; i <= last; ++i) {
        h.setColorWithcolor(_result[i] > 0 ? platform::Color::red() : platform::Color::green());
        const double x = f.getX(float(i));
        h.drawLine(x, y0, x, f.getY(_result[i]));
    }
    h.setColorWithcolor(platform::Color::white());
    drawSeries(h, f, _curves1, _nStartPos, _nEndPos);
    h.setColorWithcolor(platform::Color::yellow());
    drawSeries(h, f, _curves2, _nStartPos, _nEndPos);
}

// ---- KDJ ----

bool CKlineKDJ::calculate() {
    const auto n = static_cast<int32_t>(_klines.size());
    _curves_k.clear();
    _curves_d.clear();
    _curves_j.clear();
    _curves_k.reserve(n);
    _curves_d.reserve(n);
    _curves_j.reserve(n);
    // The first bar has no earlier bars to compare with, so all three curves start at the neutral
    // 50.
    _curves_k.push_back(50);
    _curves_d.push_back(50);
    _curves_j.push_back(50);
    const CKLine* k = _klines.data();
    for (int32_t i = 1; i < n; ++i) {
        // The up to nine bars before bar i; bar i itself is not in its window.
        float H = k[i - 1].m_nMaxPrice;
        float L = k[i - 1].m_nMinPrice;
        // Bar i - 1 already seeded H and L, so the loop covers the others: for bar 20 it runs over
        // bars 11 to 18, for bar 1 over none.
        for (int32_t j = std::max(i - 9, 0); j < i - 1; ++j) {
            H = std::max(H, k[j].m_nMaxPrice);
            L = std::min(L, k[j].m_nMinPrice);
        }
        // A window without any spread would divide by zero below. Pushing 50 also restarts the
        // smoothing, because the next bar builds on these values.
        if (H == L) {
            _curves_k.push_back(50);
            _curves_d.push_back(50);
            _curves_j.push_back(50);
            continue;
        }
        // As bar i is outside its window, its close may pass H or L and rsv may leave 0 to 100.
        // For a window of 10 to 20, a close of 18 gives 80, and a K and D of 50 before it become
        // 60 and 53.33, with J at 73.33; a close of 25 gives 150.
        const float rsv = (k[i].m_nClosePrice - L) / (H - L) * 100.0f;
        const float K = (rsv + 2.0f * _curves_k.back()) / 3.0f;
        const float D = (K + 2.0f * _curves_d.back()) / 3.0f;
        _curves_k.push_back(K);
        _curves_d.push_back(D);
        _curves_j.push_back(3.0f * K - 2.0f * D);
    }
    return true;
}

void CKlineKDJ::setShowRange(int32_t start, int32_t end) {
    if (!clampRange(start, end) || _curves_k.size() < _klines.size()) return;
    _max = _min = _curves_k[_nStartPos];
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        _max = std::max({_max, _curves_k[i], _curves_d[i], _curves_j[i]});
        _min = std::min({_min, _curves_k[i], _curves_d[i], _curves_j[i]});
    }
    // A window where every curve stays at 50 gets the scale 50 to 51, so that max - min is not
    // zero.
    if (_max == _min) _max = _min + 1;
}

void CKlineKDJ::drawHead(const platform::View& v, float max, float min) {
    GraphicHelper h;
    if (!h.valid()) return;
    const double H = v.frame().height();
    auto level = [&](float value) {
        h.drawString(format2(value), 0, H - (value - min) * H / (max - min) - 5, v);
    };
    if (max >= 100) level(100);
    if (max >= 50) level(50);
    if (min < 0) level(0);
}

void CKlineKDJ::drawBody(const platform::View& v, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    f.top = max;
    f.bottom = min;
    if (!h.valid()) return;
    const double H = v.frame().height();
    const double W = v.frame().width();
    if (m_nShowCount > 1) {
        h.setColorWithcolor(platform::Color::brown());
        // This line marks the middle of the panel, whatever value lies there; the dashed line at
        // 50 below follows the scale.
        h.drawLine(0, H * 0.5, W, H * 0.5);
        h.setColorWithcolor(platform::Color::yellow());
        drawSeries(h, f, _curves_k, _nStartPos, _nEndPos);
        h.setColorWithcolor(platform::Color::blue());
        drawSeries(h, f, _curves_d, _nStartPos, _nEndPos);
        h.setColorWithcolor(platform::Color::purple());
        drawSeries(h, f, _curves_j, _nStartPos, _nEndPos);
    }
    h.setColorWithcolor(platform::Color::darkGray());
    if (max >= 100) h.drawDashedLine(0, f.getY(100), W, f.getY(100));
    if (max >= 50) h.drawDashedLine(0, f.getY(50), W, f.getY(50));
    if (min < 0) h.drawDashedLine(0, f.getY(0), W, f.getY(0));
}

// ---- BOLL ----

CKlineBOLL::CKlineBOLL()
    : UBColor(platform::Color::yellow()),
      MAColor(platform::Color::white()),
      LBColor(platform::Color::purple()) {}

bool CKlineBOLL::calculate() {
    const auto n = static_cast<int32_t>(_klines.size());
    // The one-pass form needs a period of at least 1, since it sizes a ring by the period and
    // divides by it.
    if (m_nPeriod >= 1 && m_Curves_type == 1) return calculateOnePass();
    std::vector<int32_t> ma;
    CIndexExpMA::ccMovingAveragewithlinetoi(_klines, ma, n, m_nPeriod, m_Curves_type);
    if (static_cast<int32_t>(ma.size()) != n) return false;
    std::vector<float> deviation(n);
    for (int32_t i = 0; i < n; ++i) deviation[i] = _klines[i].m_nClosePrice - float(ma[i]);
    std::vector<float> sd;
    CIndexExpMA::ccSSD(deviation, sd, n, m_nPeriod);
    const float k = static_cast<float>(m_BOLL_K);
    const size_t base = _resultUB.size();
    _resultUB.resize(base + n);
    _resultMA.resize(base + n);
    _resultLB.resize(base + n);
    for (int32_t i = 0; i < n; ++i) {
        const float m = float(ma[i]);
        _resultMA[base + i] = m;
        _resultUB[base + i] = m + sd[i] * k;
        _resultLB[base + i] = m - sd[i] * k;
    }
    return true;
}

bool CKlineBOLL::calculateOnePass() {
    // The whole-number moving average (CIndexExpMA::ccMathMAwithlinetoi), the deviations and
    // their root mean square (CIndexExpMA::ccSSD) with the same float and double operations in
    // the same order, in one pass; the last `m_nPeriod` deviations are kept in a ring.
    const auto n = static_cast<int32_t>(_klines.size());
    const int32_t N = m_nPeriod;
    const float k = static_cast<float>(m_BOLL_K);
    const CKLine* bars = _klines.data();
    _resultUB.reserve(_resultUB.size() + n);
    _resultMA.reserve(_resultMA.size() + n);
    _resultLB.reserve(_resultLB.size() + n);
    std::vector<float> ring(size_t(N), 0.0f);
    int64_t S = 0;
    double Q = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float c = bars[i].m_nClosePrice;
        int32_t ma;
        if (i < N) {
            // The sum drops its fraction at every bar, not once at the end: closes of 10.6 and
            // 10.6 give 10, then 20, and an average of 10 both times. Keeping the fractions would
            // change the curve.
            S = truncTo64(static_cast<float>(S) + c);
            ma = static_cast<int32_t>(quotient(S, int64_t(i) + 1));
        } else {
            // From bar N on, the sum moves by the entering close less the leaving one. With N = 20
            // and S = 200, a close of 12.5 replacing 10 gives 202 and an average of 10.
            const float D = c - bars[i - N].m_nClosePrice;
            S = truncTo64(static_cast<float>(S) + D);
            ma = static_cast<int32_t>(quotient(S, N));
        }
        // Measured from this bar's own average and never again from a later one, so sd is the root
        // mean square of these stored deviations.
        const float dev = c - float(ma);
        float sd;
        if (i < N) {
            const float sq = dev * dev;
            Q += sq;
            sd = static_cast<float>(std::sqrt(std::max(0.0, Q / (i + 1))));
        } else {
            // Read before the slot is overwritten below: it still holds the deviation of bar i -
            // N. With N = 20, bar 23 finds bar 3's in slot 3.
            const float old = ring[size_t(i % N)];
            const float out = old * old;
            const float in = dev * dev;
            Q -= out;
            Q += in;
            // Adding and subtracting squares can leave Q slightly below zero by rounding, and the
            // root of that would be NaN.
            sd = static_cast<float>(std::sqrt(std::max(0.0, Q / N)));
        }
        ring[size_t(i % N)] = dev;
        const float m = float(ma);
        _resultMA.push_back(m);
        _resultUB.push_back(m + sd * k);
        _resultLB.push_back(m - sd * k);
    }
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
    // The bars' highs and lows widen the range too, so the bands and the candles fit one scale.
    for (int32_t i = _nStartPos; i <= _nEndPos; ++i) {
        hi = std::max({hi, _klines[i].m_nMaxPrice, _klines[i].m_nMinPrice});
        lo = std::min({lo, _klines[i].m_nMaxPrice, _klines[i].m_nMinPrice});
    }
    // Low, middle and high of the range: 10 to 14 gives 10, 12 and 14.
    for (int k = 0; k < 3; ++k) m_ScalesOfBOLL[k] = lo + (hi - lo) * 0.5f * float(k);
}

void CKlineBOLL::drawBody(const platform::View&, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    f.top = max;
    f.bottom = min;
    if (!h.valid()) return;
    // The scales only tell here whether there is any height to draw; the curves are placed by the
    // caller's max and min.
    if (m_ScalesOfBOLL[2] == m_ScalesOfBOLL[0] || m_nShowCount <= 1) return;
    h.setColorWithcolor(UBColor);
    drawSeries(h, f, _resultUB, _nStartPos, _nEndPos);
    h.setColorWithcolor(MAColor);
    drawSeries(h, f, _resultMA, _nStartPos, _nEndPos);
    h.setColorWithcolor(LBColor);
    drawSeries(h, f, _resultLB, _nStartPos, _nEndPos);
}

// ---- factory ----

std::shared_ptr<CKLineIndex> KLineHelper::CreateKLineIndexWithType(std::string_view type) {
    // Names match exactly, in lower case; any other gives null, which the caller has to check for.
    if (type == "kdj") return std::make_shared<CKlineKDJ>();
    if (type == "boll") return std::make_shared<CKlineBOLL>();
    if (type == "macd") return std::make_shared<CKlineMACD>();
    return nullptr;
}
