/*
 * Draws lines, boxes and text through the ChartPaint scope found at construction, cutting
 * coordinates to whole points first. The constructor's save pairs with the destructor's restore,
 * so a helper must end before its scope, and nested helpers in reverse order.
 */
#include "market/draw/GraphicHelper.h"

#include <cmath>

#include "market/draw/ChartPaint.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/View.h"

namespace {

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. On NaN or infinity, out is left unset.
bool whole(double v, double& out) {
    if (!std::isfinite(v)) return false;
    out = std::trunc(v);
    return true;
}

}  // namespace

GraphicHelper::GraphicHelper() : paint_(ChartPaint::current()) {
    if (!paint_) return;
    paint_->save();
    auto& g = paint_->context();
    g.setLineWidth(1);
    g.setLineCap(platform::LineCap::Butt);
    g.setLineJoin(platform::LineJoin::Miter);
    g.setLineDash({});
}

GraphicHelper::~GraphicHelper() {
    if (paint_) paint_->restore();
}

void GraphicHelper::setColorWithcolor(const platform::Color& color) {
    if (!paint_) return;
    paint_->context().setStrokeColor(color);
    // Goes through ChartPaint, not the context, because drawString reads the colour recorded
    // there.
    paint_->setFillColor(color);
}

void GraphicHelper::drawLine(double x1, double y1, double x2, double y2) {
    if (!paint_) return;
    double a, b, c, d;
    if (!whole(x1, a) || !whole(y1, b) || !whole(x2, c) || !whole(y2, d)) return;
    auto& g = paint_->context();
    g.beginPath();
    g.moveTo({a, b});
    g.lineTo({c, d});
    g.strokePath();
}

void GraphicHelper::drawDashedLine(double x1, double y1, double x2, double y2) {
    if (!paint_) return;
    auto& g = paint_->context();
    // Phase 1 starts one point into the pattern: 3 on, 2 off, then 4 on.
    g.setLineDash({4, 2}, 1);
    drawLine(x1, y1, x2, y2);
    g.setLineDash({});
}

void GraphicHelper::fillRect(double x, double y, double w, double h) {
    if (!paint_) return;
    double a, b, c, d;
    // Position and size are cut separately: x 1.6 with w 2.6 fills from 1 to 3, not to 4.
    if (!whole(x, a) || !whole(y, b) || !whole(w, c) || !whole(h, d)) return;
    paint_->context().fillRect(platform::Rect(a, b, c, d));
}

void GraphicHelper::drawRect(double x, double y, double w, double h) {
    if (!paint_) return;
    double a, b, c, d;
    if (!whole(x, a) || !whole(y, b) || !whole(w, c) || !whole(h, d)) return;
    paint_->context().strokeRect(platform::Rect(a, b, c, d));
}

void GraphicHelper::drawString(std::string_view text, double x, double y, double fontSize) {
    if (!paint_) return;
    double a, b;
    if (!whole(x, a) || !whole(y, b)) return;
    paint_->context().drawText(text, {a, b}, platform::Font::system(fontSize), paint_->fillColor());
}

void GraphicHelper::drawString(std::string_view text, double, double y,
                               const platform::View& view) {
    if (!paint_) return;
    const double measured = platform::TextMeasure::size(text, platform::Font::boldSystem(10)).width;
    double a, b;
    // A view 100 wide and text measuring 30.4 give 68.6, so the text starts at 68.
    if (!whole(view.frame().width() - measured - 1, a) || !whole(y, b)) return;
    paint_->context().drawText(text, {a, b}, platform::Font::system(10), paint_->fillColor());
}
