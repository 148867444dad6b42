/*
 * Draws the texts along the chart's edges; both view classes pass their labels and items to
 * drawAxisLabels, which picks one of three layouts: a time strip, evenly spaced values, or an
 * indicator's head labels. It opens a ChartPaint on the context and sets the fill colour there.
 * drawWithString is given neither context nor colour and takes both from the current ChartPaint,
 * so it draws nothing when there is none.
 */
#include "market/views/DrawTextView.h"

#include <cmath>

#include "market/data/CKLineIndex.h"
#include "market/data/DecimalText.h"
#include "market/draw/ChartPaint.h"
#include "market/draw/IndicatorDrawing.h"
#include "platform/render/TextMeasure.h"

using platform::Color;
using platform::Font;

void DrawTextView::drawWithString(const std::optional<std::string>& text, platform::Point at,
                                  const Font& font) {
    ChartPaint* p = ChartPaint::current();
    if (!p || !text) return;
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    p->context().drawText(*text, at, font, p->fillColor());
}

void DrawTextView::draw(platform::GraphicsContext& g, const platform::Rect&) {
    // Passing false for isFenshi means that a showCount of 3 selects the indicator heads in this
    // view.
    drawAxisLabels(*this, labels, false, drawLineDataArray, g);
}

void DrawTextViewQuote::draw(platform::GraphicsContext& g, const platform::Rect&) {
    drawAxisLabels(*this, labels, isFenshi(), drawLineDataArray(), g);
}

void drawAxisLabels(platform::View& view, const AxisLabels& l, bool isFenshi, const DrawList& items,
                    platform::GraphicsContext& g) {
    ChartPaint paint(g);
    // Paired with a restore on both ways out, the early return of the time strip and the end of
    // the function.
    paint.save();
    const double W = view.frame().width();
    const double H = view.frame().height();
    if (view.backgroundColor() != Color::black()) {
        // Not yet painted black by the window (its container made it clear, or another
        // colour): the draw fills it this once, the window from the next draw on.
        view.setBackgroundColor(Color::black());
        paint.setFillColor(Color::black());
        g.fillRect(view.bounds());
    }
    g.setLineWidth(0.5);
    const Font font = Font::system(10);
    if (l.isHorizontalView) {
        paint.setFillColor(Color::yellow());
        // The start text is the condition for the whole strip: without it the middle and end texts
        // are not drawn either.
        if (l.startTime) {
            DrawTextView::drawWithString(l.startTime, {0, 2}, font);
            if (l.midTime) {
                const double w = platform::TextMeasure::size(*l.midTime, font).width;
                DrawTextView::drawWithString(l.midTime, {(W - w) / 2, 2}, font);
            }
            if (l.endTime) {
                const double w = platform::TextMeasure::size(*l.endTime, font).width;
                DrawTextView::drawWithString(l.endTime, {W - w, 2}, font);
            }
        }
        paint.restore();
        return;
    }
    paint.setFillColor(Color::white());
    // A count of 3 has two meanings, told apart by isFenshi. The volume column of a time-sharing
    // chart has 3 and isFenshi set, so it gets numbers: 900, 450 and 0 for a maximum of 900.
    if (l.showCount != 3 || isFenshi) {
        const int32_t n = l.showCount;
        const float step = n > 1 ? (l.maxValue - l.minValue) / float(n - 1) : 0.0f;
        // An empty or non-finite range has no labels to show.
        if (n > 1 && step != 0 && std::isfinite(step)) {
            for (int32_t i = 0; i < n; ++i) {
                // The last label takes minValue itself, so rounding in step * i cannot show a
                // slightly different bottom value.
                const float v = i == n - 1 ? l.minValue : l.maxValue - step * float(i);
                const std::string buf = DecimalText::fixed2(double(v));
                const platform::Size s = platform::TextMeasure::size(buf, font);
                const double yi = H / double(n - 1) * i;
                // The first and last labels are kept inside the view and the others centred on
                // their height. With n = 5, H = 120 and text 12 high, the tops are 0, 24, 54, 84
                // and 108.
                const double top = i == 0 ? 0 : i == n - 1 ? H - s.height : yi - s.height / 2;
                DrawTextView::drawWithString(buf, {W - s.width, top}, font);
            }
        }
    } else {
        for (const auto& item : items) {
            if (!item || item->status == "BACKLINE" || item->status == "UP" || !item->klineIndex)
                continue;
            // The scale comes from the indicator itself; maxValue and minValue of the labels play
            // no part here.
            IndicatorDrawing::drawHead(*item->klineIndex, view, item->klineIndex->maxScale(),
                                       item->klineIndex->minScale());
        }
    }
    paint.restore();
}
