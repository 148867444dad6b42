/*
 * Paints MACD, KDJ and BOLL indicators: the public methods find the concrete type by dynamic_cast
 * and pass it to the matching overload in the unnamed namespace. A body first writes max and min
 * into the chart frame, because getY, through which the curves are placed, depends on that range.
 * Heads have no frame and work out their heights from max, min and the view height. The curves
 * share drawSeries, which strokes in whatever colour was set last.
 */
#include "market/draw/IndicatorDrawing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "market/data/CKLineIndex.h"
#include "market/data/ChartFrame.h"
#include "market/data/DecimalText.h"
#include "market/draw/GraphicHelper.h"
#include "platform/ui/View.h"

namespace {

std::string format2(float v) {
    return DecimalText::fixed2(double(v));
}

// Segments between consecutive bars of a series over the range.
void drawSeries(GraphicHelper& h, const ChartFrame& f, const std::vector<float>& s, int32_t from,
                int32_t to) {
    // A segment reads s[i + 1], so the last index ends the loop without starting a segment. With
    // 10 values and to = 20, last is 9 and the final segment joins 8 and 9; an empty series gives
    // -1 and draws nothing. Only the upper end is clamped: from must not be negative.
    const int32_t last = std::min<int32_t>(to, static_cast<int32_t>(s.size()) - 1);
    for (int32_t i = from; i < last; ++i) {
        h.drawLine(f.getX(float(i)), f.getY(s[i]), f.getX(float(i + 1)), f.getY(s[i + 1]));
    }
}

void drawHead(const CKlineMACD&, const platform::View& v, float max, float min) {
    GraphicHelper h;
    if (!h.valid()) return;
    const double H = v.frame().height();
    h.drawString(format2(max), 0, 1, v);
    // The zero label follows the zero line of the body, raised by 5. With max 3, min -1 and H 100
    // the line is at 75 and the label at 70.
    if (min < 0) h.drawString(format2(0), 0, H - (0 - min) * H / (max - min) - 5, v);
    h.drawString(format2(min), 0, H - 12, v);
}

void drawBody(const CKlineMACD& m, const platform::View& v, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    // Set before the validity check, so the caller's frame has the new range even when nothing can
    // be painted.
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
    // With fewer than two bars shown, the zero line above is all that is drawn.
    if (m.m_nShowCount < 2) return;
    // Here last is itself drawn, as each bar needs one value and not a pair, unlike in drawSeries.
    const int32_t last = std::min<int32_t>(m._nEndPos, static_cast<int32_t>(m._result.size()) - 1);
    const double y0 = f.getY(0);
    for (int32_t i = m._nStartPos; i <= last; ++i) {
        // A value of exactly zero takes the green branch, though its bar has no length.
        h.setColorWithcolor(m._result[i] > 0 ? platform::Color::red() : platform::Color::green());
        const double x = f.getX(float(i));
        h.drawLine(x, y0, x, f.getY(m._result[i]));
    }
    // The curves come after the bars so that they lie on top of them.
    h.setColorWithcolor(platform::Color::white());
    drawSeries(h, f, m._curves1, m._nStartPos, m._nEndPos);
    h.setColorWithcolor(platform::Color::yellow());
    drawSeries(h, f, m._curves2, m._nStartPos, m._nEndPos);
}

void drawHead(const CKlineKDJ&, const platform::View& v, float max, float min) {
    GraphicHelper h;
    if (!h.valid()) return;
    const double H = v.frame().height();
    // Same linear mapping as the MACD zero label. With max 110, min -10 and H 120, the labels for
    // 100, 50 and 0 come at 5, 55 and 105.
    auto level = [&](float value) {
        h.drawString(format2(value), 0, H - (value - min) * H / (max - min) - 5, v);
    };
    if (max >= 100) level(100);
    if (max >= 50) level(50);
    if (min < 0) level(0);
}

void drawBody(const CKlineKDJ& k, const platform::View& v, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    // The range has to be in the frame before the curves and the dashed levels ask it for their y.
    f.top = max;
    f.bottom = min;
    if (!h.valid()) return;
    const double H = v.frame().height();
    const double W = v.frame().width();
    if (k.m_nShowCount > 1) {
        h.setColorWithcolor(platform::Color::brown());
        // This marks the middle of the panel, not the value 50: the two meet only when max and min
        // lie equally far from 50, as with 110 and -10.
        h.drawLine(0, H * 0.5, W, H * 0.5);
        h.setColorWithcolor(platform::Color::yellow());
        drawSeries(h, f, k._curves_k, k._nStartPos, k._nEndPos);
        h.setColorWithcolor(platform::Color::blue());
        drawSeries(h, f, k._curves_d, k._nStartPos, k._nEndPos);
        h.setColorWithcolor(platform::Color::purple());
        drawSeries(h, f, k._curves_j, k._nStartPos, k._nEndPos);
    }
    h.setColorWithcolor(platform::Color::darkGray());
    // The dashed levels use the same conditions as the head labels, so each has its label, and
    // they are drawn even when there are too few bars for curves.
    if (max >= 100) h.drawDashedLine(0, f.getY(100), W, f.getY(100));
    if (max >= 50) h.drawDashedLine(0, f.getY(50), W, f.getY(50));
    if (min < 0) h.drawDashedLine(0, f.getY(0), W, f.getY(0));
}

void drawBody(const CKlineBOLL& b, const platform::View&, float max, float min, ChartFrame& f) {
    GraphicHelper h;
    f.top = max;
    f.bottom = min;
    if (!h.valid()) return;
    // Equal first and last scales mean a range without height, and a single bar gives no segment;
    // the frame's range has been set by then in both cases.
    if (b.m_ScalesOfBOLL[2] == b.m_ScalesOfBOLL[0] || b.m_nShowCount <= 1) return;
    h.setColorWithcolor(b.UBColor);
    drawSeries(h, f, b._resultUB, b._nStartPos, b._nEndPos);
    h.setColorWithcolor(b.MAColor);
    drawSeries(h, f, b._resultMA, b._nStartPos, b._nEndPos);
    h.setColorWithcolor(b.LBColor);
    drawSeries(h, f, b._resultLB, b._nStartPos, b._nEndPos);
}

}  // namespace

void IndicatorDrawing::drawHead(const CKLineIndex& index, const platform::View& v, float max,
                                float min) {
    // The leading :: in the calls is needed: inside this member the plain name would find the
    // class's own drawHead and hide the overloads above.
    if (const auto* m = dynamic_cast<const CKlineMACD*>(&index)) {
        ::drawHead(*m, v, max, min);
    } else if (const auto* k = dynamic_cast<const CKlineKDJ*>(&index)) {
        ::drawHead(*k, v, max, min);
    }
}

// An index of none of these three types leaves f as it was.
void IndicatorDrawing::drawBody(const CKLineIndex& index, const platform::View& v, float max,
                                float min, ChartFrame& f) {
    if (const auto* m = dynamic_cast<const CKlineMACD*>(&index)) {
        ::drawBody(*m, v, max, min, f);
    } else if (const auto* k = dynamic_cast<const CKlineKDJ*>(&index)) {
        ::drawBody(*k, v, max, min, f);
    } else if (const auto* b = dynamic_cast<const CKlineBOLL*>(&index)) {
        ::drawBody(*b, v, max, min, f);
    }
}
