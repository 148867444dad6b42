/*
 * Turns drawing calls into DrawOp records. Path calls map their geometry through the matrix in
 * force at that moment and gather it in path_, so a later translate or scale does not move what
 * was already added. A fill or stroke copies path_ into an op with the style held in state_, then
 * empties it. Text and images make their ops directly. save() and restore() cover state_ alone,
 * not the path, the ops or the owner.
 */
#include "platform/render/RecordingGraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/render/TextMeasure.h"

namespace platform {

// Takes the box around all four mapped corners, since after a rotation or a negative scale any of
// them can be the outermost. Turned by 45 degrees, a 10 by 10 square gives a box about 14.14 on a
// side.
Rect RecordingGraphicsContext::Matrix::mapRect(const Rect& r) const {
    Point pts[4] = {map({r.minX(), r.minY()}), map({r.maxX(), r.minY()}), map({r.minX(), r.maxY()}),
                    map({r.maxX(), r.maxY()})};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The square root of the determinant gives one number for widths and radii even when the axes
// scale unevenly: scale(2, 8) gives 4. Rotation leaves it unchanged, and the absolute value keeps
// a mirrored matrix from yielding NaN.
double RecordingGraphicsContext::Matrix::scaleFactor() const {
    return std::sqrt(std::fabs(xx * yy - xy * yx));
}

void RecordingGraphicsContext::save() {
    saved_.push_back(state_);
}

void RecordingGraphicsContext::restore() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

// The offset passes through the current axes, so it is in the caller's units: after scale(2, 2),
// translate(10, 0) adds 20 to x0.
void RecordingGraphicsContext::translate(double dx, double dy) {
    Matrix& m = state_.m;
    m.x0 += m.xx * dx + m.xy * dy;
    m.y0 += m.yx * dx + m.yy * dy;
}

void RecordingGraphicsContext::scale(double sx, double sy) {
    if (sx == 0 || sy == 0) return;
    Matrix& m = state_.m;
    m.xx *= sx;
    m.yx *= sx;
    m.xy *= sy;
    m.yy *= sy;
}

void RecordingGraphicsContext::rotate(double a) {
    Matrix& m = state_.m;
    double c = std::cos(a), s = std::sin(a);
    // Works on a copy because the new terms need the old values of m; the copy also carries x0 and
    // y0 over, so the origin stays put.
    Matrix n = m;
    n.xx = m.xx * c + m.xy * s;
    n.yx = m.yx * c + m.yy * s;
    n.xy = -m.xx * s + m.xy * c;
    n.yy = -m.yx * s + m.yy * c;
    m = n;
}

// The clip is kept in base coordinates, so later transforms do not move it, and it is intersected
// with the one in force; only restore() brings back a wider one.
void RecordingGraphicsContext::clipToRect(const Rect& rect) {
    Rect r = state_.m.mapRect(rect);
    state_.clip = state_.clip ? state_.clip->intersection(r) : r;
}

void RecordingGraphicsContext::clipToRects(const std::vector<Rect>& rects) {
    // The box around them: the recording keeps one rect of clip.
    Rect box;
    for (const Rect& r : rects) box = box.unionWith(r);
    clipToRect(box);
}

void RecordingGraphicsContext::clipToRoundedRect(const Rect& rect, double) {
    clipToRect(rect);
}

// Lengths stay in the caller's units, while makeOp() scales the line width; the phase is not kept.
void RecordingGraphicsContext::setLineDash(const std::vector<double>& lengths, double) {
    state_.dash = lengths;
}

void RecordingGraphicsContext::moveTo(Point p) {
    PathElement e;
    e.kind = PathElement::Kind::Move;
    e.point = state_.m.map(p);
    path_.push_back(e);
}

void RecordingGraphicsContext::lineTo(Point p) {
    PathElement e;
    // A line with no path before it starts one at its own point, as cairo_line_to does without a
    // current point.
    e.kind = path_.empty() ? PathElement::Kind::Move : PathElement::Kind::Line;
    e.point = state_.m.map(p);
    path_.push_back(e);
}

void RecordingGraphicsContext::addRect(const Rect& rect) {
    PathElement e;
    e.kind = PathElement::Kind::Rect;
    e.rect = state_.m.mapRect(rect);
    path_.push_back(e);
}

void RecordingGraphicsContext::addRoundedRect(const Rect& rect, double radius) {
    PathElement e;
    e.kind = PathElement::Kind::RoundedRect;
    e.rect = state_.m.mapRect(rect);
    e.radius = radius * state_.m.scaleFactor();
    path_.push_back(e);
}

void RecordingGraphicsContext::addEllipse(const Rect& rect) {
    PathElement e;
    e.kind = PathElement::Kind::Ellipse;
    e.rect = state_.m.mapRect(rect);
    path_.push_back(e);
}

void RecordingGraphicsContext::addArc(Point center, double radius, double a0, double a1,
                                      bool clockwise) {
    PathElement e;
    e.kind = PathElement::Kind::Arc;
    e.point = state_.m.map(center);
    e.radius = radius * state_.m.scaleFactor();
    e.startAngle = a0;
    e.endAngle = a1;
    e.clockwise = clockwise;
    // Bounds from points along the arc.
    double span = clockwise ? a1 - a0 : a0 - a1;
    while (span < 0) span += 2 * M_PI;
    // 33 points including both ends, about 2.8 degrees apart for a quarter turn. Where the
    // outermost point falls between two samples, the box comes out slightly small.
    const int steps = 32;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i <= steps; ++i) {
        double a = a0 + (clockwise ? 1 : -1) * span * i / steps;
        Point p = state_.m.map({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    e.rect = Rect(x0, y0, x1 - x0, y1 - y0);
    path_.push_back(e);
}

void RecordingGraphicsContext::closePath() {
    PathElement e;
    e.kind = PathElement::Kind::Close;
    path_.push_back(e);
}

Rect RecordingGraphicsContext::pathBounds() const {
    // Tells an unset box from one at the origin: a path from (50, 50) to (60, 70) must give 10 by
    // 20, not a box stretched to (0, 0).
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto addPoint = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const PathElement& e : path_) {
        switch (e.kind) {
            case PathElement::Kind::Move:
            case PathElement::Kind::Line:
                addPoint(e.point);
                break;
            case PathElement::Kind::Close:
                break;
            // The remaining kinds store an upright box in rect, so two opposite corners are
            // enough. A new kind lands here too and must fill rect.
            default:
                addPoint(e.rect.origin);
                addPoint({e.rect.maxX(), e.rect.maxY()});
        }
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

// Copies the style, so later setters do not alter a recorded op. The colour is left to the caller,
// since fill and stroke read different ones. A line width of 2 under scale(2, 2) is recorded as 4.
DrawOp RecordingGraphicsContext::makeOp(DrawOp::Kind kind) const {
    DrawOp op;
    op.kind = kind;
    op.lineWidth = state_.lineWidth * state_.m.scaleFactor();
    op.dash = state_.dash;
    op.cap = state_.cap;
    op.join = state_.join;
    op.antialias = state_.antialias;
    op.alpha = state_.alpha;
    op.clip = state_.clip;
    op.owner = owner_;
    return op;
}

void RecordingGraphicsContext::fillPath() {
    if (!path_.empty()) {
        DrawOp op = makeOp(DrawOp::Kind::Fill);
        op.color = state_.fill;
        op.path = path_;
        op.bounds = pathBounds();
        ops_.push_back(std::move(op));
    }
    // Cleared even when nothing was recorded, so filling and stroking one shape needs its path
    // built twice.
    path_.clear();
}

void RecordingGraphicsContext::strokePath() {
    if (!path_.empty()) {
        DrawOp op = makeOp(DrawOp::Kind::Stroke);
        op.color = state_.stroke;
        op.path = path_;
        op.bounds = pathBounds();
        ops_.push_back(std::move(op));
    }
    path_.clear();
}

Size RecordingGraphicsContext::drawText(std::string_view text, Point at, const Font& font,
                                        const Color& color) {
    Size s = TextMeasure::size(text, font);
    DrawOp op = makeOp(DrawOp::Kind::Text);
    op.text = std::string(text);
    op.font = font;
    op.color = color;
    op.numberOfLines = 1;
    op.lineBreak = LineBreakMode::Clip;
    op.bounds = state_.m.mapRect(Rect(at, s));
    op.textSize = op.bounds.size;
    ops_.push_back(std::move(op));
    return s;
}

Size RecordingGraphicsContext::drawText(std::string_view text, const Rect& rect, const Font& font,
                                        const Color& color, TextAlignment alignment,
                                        LineBreakMode mode, int numberOfLines) {
    TextMetrics m = TextMeasure::layout(text, font, {rect.size, mode, numberOfLines, alignment});
    Size s = m.size;
    DrawOp op = makeOp(DrawOp::Kind::Text);
    // textSize is what the laid out text takes, while bounds is the whole box offered.
    op.textSize = {s.width * state_.m.scaleFactor(), s.height * state_.m.scaleFactor()};
    op.textCut = m.truncated;
    op.text = std::string(text);
    op.font = font;
    op.color = color;
    op.alignment = alignment;
    op.lineBreak = mode;
    op.numberOfLines = numberOfLines;
    op.bounds = state_.m.mapRect(rect);
    ops_.push_back(std::move(op));
    return s;
}

Size RecordingGraphicsContext::drawText(const AttributedText& text, const Rect& rect,
                                        TextAlignment alignment, LineBreakMode mode,
                                        int numberOfLines) {
    TextMetrics m = TextMeasure::layout(text, {rect.size, mode, numberOfLines, alignment});
    Size s = m.size;
    DrawOp op = makeOp(DrawOp::Kind::Text);
    op.textSize = {s.width * state_.m.scaleFactor(), s.height * state_.m.scaleFactor()};
    op.textCut = m.truncated;
    op.text = text.text();
    op.font = text.baseFont();
    op.color = text.baseColor();
    op.alignment = alignment;
    op.lineBreak = mode;
    op.numberOfLines = numberOfLines;
    op.attributed = true;
    op.bounds = state_.m.mapRect(rect);
    ops_.push_back(std::move(op));
    return s;
}

void RecordingGraphicsContext::drawImage(const Image& image, const Rect& rect) {
    DrawOp op = makeOp(DrawOp::Kind::Image);
    op.imageName = image.name();
    op.imagePlaceholder = image.isPlaceholder();
    // Kept as an identity to compare; the op does not keep the picture alive.
    op.image = &image;
    // Opaque when its corners, edges and middle are: a plain or photo background, not an icon.
    const Bitmap& b = image.bitmap();
    // An empty bitmap is not opaque, and the flag then keeps the loops from sampling it.
    op.imageOpaque = b.width > 0 && b.height > 0;
    // Samples the first, middle and last column and row, 0, 5 and 10 for a width of 11, and stops
    // at the first alpha below 0.95.
    for (int i = 0; i < 3 && op.imageOpaque; ++i)
        for (int j = 0; j < 3 && op.imageOpaque; ++j)
            if (b.colorAt((b.width - 1) * i / 2, (b.height - 1) * j / 2).a < 0.95)
                op.imageOpaque = false;
    op.bounds = state_.m.mapRect(rect);
    ops_.push_back(std::move(op));
}

std::vector<DrawOp> RecordingGraphicsContext::ops(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops_)
        if (op.kind == kind) out.push_back(op);
    return out;
}

std::vector<std::string> RecordingGraphicsContext::textStrings() const {
    std::vector<std::string> out;
    for (const DrawOp& op : ops_)
        if (op.kind == DrawOp::Kind::Text) out.push_back(op.text);
    return out;
}

std::optional<DrawOp> RecordingGraphicsContext::findText(std::string_view text) const {
    for (const DrawOp& op : ops_)
        if (op.kind == DrawOp::Kind::Text && op.text == text) return op;
    return std::nullopt;
}

std::string RecordingGraphicsContext::describe() const {
    std::ostringstream os;
    for (const DrawOp& op : ops_) {
        switch (op.kind) {
            case DrawOp::Kind::Fill:
                os << "fill " << op.bounds << " " << op.color;
                break;
            case DrawOp::Kind::Stroke:
                os << "stroke " << op.bounds << " " << op.color << " w" << op.lineWidth;
                break;
            case DrawOp::Kind::Text:
                os << "text \"" << op.text << "\" " << op.bounds << " " << op.font << " "
                   << op.color;
                break;
            case DrawOp::Kind::Image:
                os << "image " << (op.imageName.empty() ? "(unnamed)" : op.imageName) << " "
                   << op.bounds;
                break;
        }
        // Clip, dash, caps and owner are not printed, so ops differing only in those read alike.
        if (op.alpha < 1) os << " alpha " << op.alpha;
        os << "\n";
    }
    return os.str();
}

}  // namespace platform
