#include "market/draw/ChartAllView.h"

#include <algorithm>
#include <cmath>

#include "market/data/CKLineIndex.h"
#include "market/data/IndexLineHelper.h"
#include "market/draw/ChartPaint.h"
#include "market/draw/IndexLineDrawing.h"
#include "market/draw/IndicatorDrawing.h"

using platform::Color;
using platform::Point;

namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

void segment(platform::GraphicsContext& g, Point a, Point b) {
    if (!finite(a) || !finite(b)) return;
    g.beginPath();
    g.moveTo(a);
    g.lineTo(b);
    g.strokePath();
}

}  // namespace

ChartAllView::ChartAllView(const platform::Rect& frame)
    : View(frame), chartFrame_(ChartFrame::make()) {
    chartFrame_->x = 0;
    chartFrame_->width = static_cast<float>(frame.width());
    chartFrame_->height = static_cast<float>(frame.height());
    setMultipleTouchEnabled(true);
}

void ChartAllView::draw(platform::GraphicsContext& g, const platform::Rect&) {
    ChartPaint paint(g);
    paint.save();
    // Whatever the items hold, the drawing stays in the panel: an average may lie beyond the
    // visible bars' range or begin left of the first bar. On whole device pixels the clip
    // costs next to nothing.
    g.clipToRect(g.pixelAligned(bounds()));
    // Many thin slanted series lines: smoothed with fewer steps, which halves their cost.
    g.setFastAntialias();
    normalLineWidth = 1.0f;
    const DrawList items = drawLineDataArray_;  // an item may replace the list while painting
    for (const auto& item : items) {
        if (!item) continue;
        pointYArray = std::shared_ptr<const std::vector<PointList>>(item, &item->pointArray);
        chartFrame_->top = item->maxKline;
        chartFrame_->bottom = item->minKline;
        lineWidth = item->klineWidth;
        paintItem(paint, *item);
    }
    paint.restore();
}

void ChartAllView::paintItem(ChartPaint& p, const ParamObject& item) {
    auto& g = p.context();
    const std::string& s = item.status;
    if (isFenshi_) {
        if (s == "FSLINE" || s == "FSMA") {
            g.setLineWidth(1);
            g.setStrokeColor(s == "FSLINE" ? Color(1, 1, 1, 1) : Color(1, 1, 0, 1));
            if (!item.pointArray.empty()) tyDrawLine(p, item.pointArray[0]);
        } else if (s == "FSBACKLINETOP") {
            fsBackgroundDraw(p);
        } else if (s == "FSBACKLINEBOTTOM") {
            fsBackgroundDraw2(p);
        } else if (s == "FSVOLUME") {
            drawVolume(p, item);
        }
        return;
    }
    if (isKlineView_) {
        if (s == "KLINE") {
            drawKLines(p, item);
        } else if (s == "MA5") {
            drawLinesMA5(p, item);
        } else if (s == "MA10") {
            drawLinesMA10(p, item);
        } else if (s == "BACKLINE") {
            drawBackLines(p);
        } else if (s == "UP") {
            if (item.klineIndex) {
                const float max = std::max(item.klineIndex->maxScale(), item.maxKline);
                const float min = std::min(item.klineIndex->minScale(), item.minKline);
                IndicatorDrawing::drawBody(*item.klineIndex, *this, max, min, *chartFrame_);
            }
        } else if (s == "huangjin" || s == "linePoint" || s == "JIANGENLINE") {
            if (item.lineIndex)
                IndexLineDrawing::draw(*item.lineIndex, *this, item.maxKline, item.minKline,
                                       *chartFrame_);
        }
        return;
    }
    if (s == "BACKLINE") {
        drawBackLines(p);
    } else if (s == "UP") {
        // The band overlay belongs to the price panel.
    } else if (item.klineIndex) {
        const float max = item.klineIndex->maxScale();
        const float min = item.klineIndex->minScale();
        IndicatorDrawing::drawHead(*item.klineIndex, *this, max, min);
        IndicatorDrawing::drawBody(*item.klineIndex, *this, max, min, *chartFrame_);
    }
}

namespace {

// A vertical stroke of width w with butt ends as the box it covers (none for a slanted one).
bool verticalBox(Point a, Point b, double w, platform::Rect& box) {
    if (!finite(a) || !finite(b) || a.x != b.x) return false;
    box = platform::Rect(a.x - w / 2, std::min(a.y, b.y), w, std::abs(b.y - a.y));
    return true;
}

}  // namespace

// The bars are filled as boxes on whole pixels, all rising ones in one fill and all falling
// ones in another: crisp, and several times cheaper than stroking each wick and body with
// smoothed edges. A bar that is not vertical is stroked on its own.
//
// The bars lie between the frame's left and right edges. In a slot under 6 points the body of
// the first and of the newest bar reaches over the half-point frame (it ends a twelfth of a
// slot from the panel's edge), and rounded to pixels up to the edge: such a bar, in the panel
// but over its frame, is moved off the frame whole (by less than the frame's width); a bar
// that lies partly beyond the panel (a window between two bars) is cut at the frame.
void ChartAllView::drawKLines(ChartPaint& p, const ParamObject& item) {
    auto& g = p.context();
    const double a = alpha();
    const float body = static_cast<float>(double(lineWidth) * 2.5 / 3);
    const bool bodies = std::isfinite(body) && body > 0;
    const Edges frame = frameEdges(g);
    const double panelLeft = frame.left.x(), panelRight = frame.right.maxX();
    const double inLeft = frame.left.maxX(), inRight = frame.right.x();
    std::vector<const PointList*> slanted;
    g.save();
    for (const bool falling : {true, false}) {
        g.beginPath();
        bool any = false;
        for (const auto& c : item.pointArray) {
            if (c.size() < 4) continue;
            const Point high = c[0], low = c[1], open = c[2], close = c[3];
            // A falling bar has its open higher on the screen than its close.
            if ((open.y < close.y) != falling) continue;
            platform::Rect wick, box;
            // Butt ends: a bar whose open equals its close shows no body.
            const bool hasBody = bodies && open.y != close.y;
            if (!verticalBox(high, low, 1, wick) ||
                (hasBody && !verticalBox(open, close, body, box))) {
                slanted.push_back(&c);
                continue;
            }
            wick = g.pixelAligned(wick);
            if (hasBody) box = g.pixelAligned(box);
            const platform::Rect bar = hasBody ? wick.unionWith(box) : wick;
            double shift = 0;
            if (bar.x() >= panelLeft && bar.maxX() <= panelRight)
                shift = bar.x() < inLeft ? inLeft - bar.x() : std::min(0.0, inRight - bar.maxX());
            for (int i = 0; i < (hasBody ? 2 : 1); ++i) {
                const platform::Rect part = (i == 0 ? wick : box).offset(shift, 0);
                const double x0 = std::max(part.x(), inLeft), x1 = std::min(part.maxX(), inRight);
                if (part.height() <= 0 || x1 <= x0) continue;
                g.addRect({x0, part.y(), x1 - x0, part.height()});
                any = true;
            }
        }
        g.setFillColor(falling ? Color(0, 1, 0, a) : Color(1, 0, 0, a));
        if (any)
            g.fillPath();
        else
            g.beginPath();
    }
    g.restore();
    for (const PointList* c : slanted) drawKWithContextValue(p, *c);
}

void ChartAllView::drawKWithContextValue(ChartPaint& p, const PointList& c) {
    if (c.size() < 4) return;
    auto& g = p.context();
    const Point high = c[0], low = c[1], open = c[2], close = c[3];
    const double a = alpha();
    // A falling bar has its open higher on the screen than its close.
    const Color color = open.y < close.y ? Color(0, 1, 0, a) : Color(1, 0, 0, a);
    g.setStrokeColor(color);
    g.setLineCap(platform::LineCap::Butt);
    g.setLineWidth(1);
    segment(g, high, low);
    const float body = static_cast<float>(double(lineWidth) * 2.5 / 3);
    if (!std::isfinite(body) || body <= 0) return;
    g.setLineWidth(body);
    // Butt ends: a bar whose open equals its close shows no body.
    if (open.y != close.y) segment(g, open, close);
}

void ChartAllView::drawLinesMA5(ChartPaint& p, const ParamObject& item) {
    auto& g = p.context();
    g.setLineWidth(normalLineWidth);
    g.setFastAntialias();
    g.setStrokeColor(Color(1, 1, 0, alpha()));
    if (!item.pointArray.empty()) tyDrawLineSkippingZero(p, item.pointArray[0]);
}

void ChartAllView::drawLinesMA10(ChartPaint& p, const ParamObject& item) {
    auto& g = p.context();
    g.setLineWidth(normalLineWidth);
    g.setFastAntialias();
    g.setStrokeColor(Color(1, 1, 1, 1));
    if (!item.pointArray.empty()) tyDrawLineSkippingZero(p, item.pointArray[0]);
}

void ChartAllView::tyDrawLine(ChartPaint& p, const PointList& pts) {
    if (pts.size() < 2) return;
    for (size_t i = 0; i + 1 < pts.size(); ++i) segment(p.context(), pts[i], pts[i + 1]);
}

void ChartAllView::tyDrawLineSkippingZero(ChartPaint& p, const PointList& pts) {
    if (pts.size() < 2) return;
    const float zeroY = chartFrame_->getY(0);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        if (static_cast<float>(pts[i].y) == zeroY) continue;
        segment(p.context(), pts[i], pts[i + 1]);
    }
}

ChartAllView::Edges ChartAllView::frameEdges(const platform::GraphicsContext& g) const {
    // The panel as its drawing is cut to it; each edge half a point, at least a pixel, wide.
    // The right and bottom edges are laid from the panel's own edge inwards: rounded on their
    // own they may fall on the pixel just outside it (at 1x a half-point edge does), which the
    // cut takes away.
    const platform::Rect panel = g.pixelAligned(bounds());
    const double across = g.pixelAligned({panel.x(), panel.y(), 0.5, panel.height()}).width();
    const double down = g.pixelAligned({panel.x(), panel.y(), panel.width(), 0.5}).height();
    return {.top = {panel.x(), panel.y(), panel.width(), down},
            .bottom = {panel.x(), panel.maxY() - down, panel.width(), down},
            .left = {panel.x(), panel.y(), across, panel.height()},
            .right = {panel.maxX() - across, panel.y(), across, panel.height()}};
}

// The frame and the grid lines are half a point wide: filled as boxes on whole pixels (one
// pixel at 2x), crisp and far cheaper than strokes half a pixel off the grid. The frame lies
// just inside the panel's edges, all four of them shown at every scale.
void ChartAllView::whiteFrame(ChartPaint& p) {
    auto& g = p.context();
    g.setStrokeColor(Color(1, 1, 1, alpha()));
    g.setFastAntialias();
    g.setLineWidth(0.5);
    p.setFillColor(Color(1, 1, 1, alpha()));
    const Edges e = frameEdges(g);
    g.beginPath();
    for (const platform::Rect& edge : {e.top, e.bottom, e.left, e.right}) g.addRect(edge);
    g.fillPath();
    // What is drawn after the background in the fill colour is drawn in none.
    p.setFillColor(Color(0, 0, 0, 0));
}

void ChartAllView::greyLine(ChartPaint& p, double y) {
    auto& g = p.context();
    const Color fill = p.fillColor();
    p.setFillColor(Color(0.4, 0.4, 0.4, alpha()));
    g.fillRect(g.pixelAligned({0, y - 0.25, frame().width() - 2, 0.5}));
    p.setFillColor(fill);
}

void ChartAllView::drawBackLines(ChartPaint& p) {
    whiteFrame(p);
    if (!isKlineView_) return;
    const double h = frame().height();
    for (int i = 1; i <= 3; ++i) greyLine(p, h * i / 4);
}

void ChartAllView::fsBackgroundDraw(ChartPaint& p) {
    whiteFrame(p);
    const double h = frame().height();
    for (int i = 1; i <= 4; ++i) greyLine(p, h * i / 4);
}

void ChartAllView::fsBackgroundDraw2(ChartPaint& p) {
    whiteFrame(p);
    greyLine(p, frame().height() / 2);
}

void ChartAllView::drawVolume(ChartPaint& p, const ParamObject& item) {
    if (item.pointArray.size() != 3) return;
    const auto& tops = item.pointArray[0];
    const auto& bases = item.pointArray[1];
    const auto& flags = item.pointArray[2];
    auto& g = p.context();
    g.setLineWidth(normalLineWidth);
    const size_t n = std::min({tops.size(), bases.size(), flags.size()});
    for (size_t i = 0; i < n; ++i) {
        g.setStrokeColor(flags[i].x >= 1 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1));
        segment(g, tops[i], bases[i]);
    }
}
