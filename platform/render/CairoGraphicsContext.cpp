#include "platform/render/CairoGraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/PangoText.h"
#include "platform/render/PixelCount.h"

namespace platform {

namespace {

// A box in device space.
struct DeviceBox {
    double x0, y0, x1, y1;
};

// The device box around a box in user space.
DeviceBox deviceBox(cairo_t* cr, double x0, double y0, double x1, double y1) {
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
}

// The clip's box in device space.
DeviceBox clipBox(cairo_t* cr) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return deviceBox(cr, x0, y0, x1, y1);
}

// The whole pixels of a device box within another.
uint64_t pixelsWithin(const DeviceBox& b, const DeviceBox& clip) {
    const double x0 = std::floor(std::max(b.x0, clip.x0)), x1 = std::ceil(std::min(b.x1, clip.x1));
    const double y0 = std::floor(std::max(b.y0, clip.y0)), y1 = std::ceil(std::min(b.y1, clip.y1));
    if (!(x1 > x0) || !(y1 > y0)) return 0;
    return uint64_t((x1 - x0) * (y1 - y0));
}

// Counts (PixelCount) the whole device pixels of a box (user space) within the clip.
void countPixels(cairo_t* cr, double x0, double y0, double x1, double y1) {
    PixelCount* count = PixelCount::active();
    if (!count) return;
    count->add(pixelsWithin(deviceBox(cr, x0, y0, x1, y1), clipBox(cr)));
}

// The current path flattened into subpaths of device points.
std::vector<std::vector<std::pair<double, double>>> devicePolylines(cairo_t* cr) {
    std::vector<std::vector<std::pair<double, double>>> out;
    cairo_path_t* path = cairo_copy_path_flat(cr);
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data;
         i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO) out.emplace_back();
        if (d.header.type == CAIRO_PATH_CLOSE_PATH && !out.empty() && !out.back().empty())
            out.back().push_back(out.back().front());
        if (d.header.type != CAIRO_PATH_MOVE_TO && d.header.type != CAIRO_PATH_LINE_TO) continue;
        if (out.empty()) out.emplace_back();
        double x = path->data[i + 1].point.x, y = path->data[i + 1].point.y;
        cairo_user_to_device(cr, &x, &y);
        out.back().emplace_back(x, y);
    }
    cairo_path_destroy(path);
    return out;
}

// A fill: each shape of the path by its bounding box (a box by its area), so that a path of
// many small boxes counts what they cover.
void countFill(cairo_t* cr) {
    PixelCount* count = PixelCount::active();
    if (!count) return;
    const DeviceBox clip = clipBox(cr);
    for (const auto& points : devicePolylines(cr)) {
        if (points.size() < 3) continue;  // a point or a line encloses nothing
        DeviceBox b{points[0].first, points[0].second, points[0].first, points[0].second};
        for (const auto& [x, y] : points) {
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
        count->add(pixelsWithin(b, clip));
    }
}

// A stroke: each segment as a band of the line's width along the part of it within the clip.
void countStroke(cairo_t* cr) {
    PixelCount* count = PixelCount::active();
    if (!count) return;
    double wx = cairo_get_line_width(cr), wy = 0;
    cairo_user_to_device_distance(cr, &wx, &wy);
    const double width = std::max(1.0, std::hypot(wx, wy));
    DeviceBox clip = clipBox(cr);
    clip = {clip.x0 - width / 2, clip.y0 - width / 2, clip.x1 + width / 2, clip.y1 + width / 2};
    double pixels = 0;
    for (const auto& points : devicePolylines(cr)) {
        for (size_t i = 1; i < points.size(); ++i) {
            // The segment cut to the clip (Liang-Barsky).
            const double x0 = points[i - 1].first, y0 = points[i - 1].second;
            const double dx = points[i].first - x0, dy = points[i].second - y0;
            double t0 = 0, t1 = 1;
            const double p[4] = {-dx, dx, -dy, dy};
            const double q[4] = {x0 - clip.x0, clip.x1 - x0, y0 - clip.y0, clip.y1 - y0};
            bool shown = true;
            for (int k = 0; k < 4 && shown; ++k) {
                if (p[k] == 0) {
                    shown = q[k] >= 0;
                } else if (p[k] < 0) {
                    t0 = std::max(t0, q[k] / p[k]);
                } else {
                    t1 = std::min(t1, q[k] / p[k]);
                }
            }
            if (shown && t1 > t0) pixels += (t1 - t0) * std::hypot(dx, dy) * width;
        }
    }
    count->add(uint64_t(std::llround(pixels)));
}

// Counts the pixels a layout shown with its origin at (x, y) covers.
void countText(cairo_t* cr, PangoLayout* layout, double x, double y) {
    if (!PixelCount::active()) return;
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    countPixels(cr, x + ink.x, y + ink.y, x + ink.x + ink.width, y + ink.y + ink.height);
}

}  // namespace

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr) : cr_(cairo_reference(cr)) {
    cairo_set_line_width(cr_, 1);
    cairo_new_path(cr_);
}

CairoGraphicsContext::~CairoGraphicsContext() {
    cairo_destroy(cr_);
}

void CairoGraphicsContext::setSource(const Color& c) {
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * state_.alpha);
}

void CairoGraphicsContext::save() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void CairoGraphicsContext::restore() {
    if (saved_.empty()) return;  // unbalanced restore: ignored
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
}

void CairoGraphicsContext::translate(double dx, double dy) {
    cairo_translate(cr_, dx, dy);
}
void CairoGraphicsContext::scale(double sx, double sy) {
    if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void CairoGraphicsContext::rotate(double radians) {
    cairo_rotate(cr_, radians);
}

void CairoGraphicsContext::clipToRect(const Rect& r) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr_);
}

void CairoGraphicsContext::clipToRects(const std::vector<Rect>& rects) {
    cairo_new_path(cr_);
    for (const Rect& r : rects) cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_clip(cr_);  // an empty path clips everything away
}

void CairoGraphicsContext::clipToRoundedRect(const Rect& r, double radius) {
    cairo_new_path(cr_);
    addRoundedRect(r, radius);
    cairo_clip(cr_);
}

void CairoGraphicsContext::setFillColor(const Color& c) {
    state_.fill = c;
}
void CairoGraphicsContext::setStrokeColor(const Color& c) {
    state_.stroke = c;
}
void CairoGraphicsContext::setLineWidth(double w) {
    cairo_set_line_width(cr_, std::max(w, 0.0));
}

void CairoGraphicsContext::setLineDash(const std::vector<double>& lengths, double phase) {
    bool valid = std::any_of(lengths.begin(), lengths.end(), [](double d) { return d > 0; }) &&
                 std::none_of(lengths.begin(), lengths.end(), [](double d) { return d < 0; });
    if (!valid) {
        cairo_set_dash(cr_, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(cr_, lengths.data(), int(lengths.size()), phase);
}

void CairoGraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void CairoGraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void CairoGraphicsContext::setAntialias(bool on) {
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CairoGraphicsContext::setFastAntialias() {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
}

Rect CairoGraphicsContext::pixelAligned(const Rect& rect) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return rect;
    double x0 = rect.x(), y0 = rect.y(), x1 = rect.maxX(), y1 = rect.maxY();
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return rect;
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    auto edges = [](double& a, double& b) {
        const bool empty = !(b > a);
        a = std::round(a);
        b = std::round(b);
        if (!empty && b <= a) b = a + 1;
    };
    edges(x0, x1);
    edges(y0, y1);
    cairo_device_to_user(cr_, &x0, &y0);
    cairo_device_to_user(cr_, &x1, &y1);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void CairoGraphicsContext::setAlpha(double alpha) {
    state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void CairoGraphicsContext::beginPath() {
    cairo_new_path(cr_);
}
void CairoGraphicsContext::moveTo(Point p) {
    cairo_move_to(cr_, p.x, p.y);
}
void CairoGraphicsContext::lineTo(Point p) {
    if (!cairo_has_current_point(cr_)) {
        cairo_move_to(cr_, p.x, p.y);
    } else {
        cairo_line_to(cr_, p.x, p.y);
    }
}
void CairoGraphicsContext::addRect(const Rect& r) {
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
}

void CairoGraphicsContext::addRoundedRect(const Rect& r, double radius) {
    double rad = std::clamp(radius, 0.0, std::min(std::fabs(r.width()), std::fabs(r.height())) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, x1 - rad, y1 - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void CairoGraphicsContext::addEllipse(const Rect& r) {
    if (r.width() == 0 || r.height() == 0) return;
    cairo_new_sub_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    cairo_close_path(cr_);
}

void CairoGraphicsContext::addArc(Point c, double radius, double a0, double a1, bool clockwise) {
    if (clockwise) {
        cairo_arc(cr_, c.x, c.y, radius, a0, a1);
    } else {
        cairo_arc_negative(cr_, c.x, c.y, radius, a0, a1);
    }
}

void CairoGraphicsContext::closePath() {
    cairo_close_path(cr_);
}

void CairoGraphicsContext::fillPath() {
    setSource(state_.fill);
    countFill(cr_);
    cairo_fill(cr_);
}

void CairoGraphicsContext::strokePath() {
    setSource(state_.stroke);
    countStroke(cr_);
    cairo_stroke(cr_);
}

Size CairoGraphicsContext::drawText(std::string_view text, Point at, const Font& font,
                                    const Color& color) {
    if (text.empty()) return {};
    const detail::LaidOutText& t = detail::laidOutText(text, font, TextLayoutOptions{});
    setSource(color);
    cairo_move_to(cr_, at.x, at.y);
    countText(cr_, t.text->layout(), at.x, at.y);
    pango_cairo_show_layout(cr_, t.text->layout());
    cairo_new_path(cr_);
    return t.size;
}

namespace {
void showPrepared(cairo_t* cr, const detail::PreparedText& t, const Rect& rect) {
    cairo_save(cr);
    if (t.cutsLines() || t.clipsHorizontally()) {
        double left = t.clipsHorizontally() ? rect.x() : rect.x() - 1e5;
        double width = t.clipsHorizontally() ? rect.width() : 2e5 + rect.width();
        double height = t.cutsLines() ? t.shownHeight() : 1e5;
        cairo_rectangle(cr, left, rect.y(), width, height);
        cairo_clip(cr);
    }
    cairo_move_to(cr, rect.x() + t.offsetX(), rect.y());
    countText(cr, t.layout(), rect.x() + t.offsetX(), rect.y());
    pango_cairo_show_layout(cr, t.layout());
    cairo_new_path(cr);
    cairo_restore(cr);
}
}  // namespace

Size CairoGraphicsContext::drawText(std::string_view text, const Rect& rect, const Font& font,
                                    const Color& color, TextAlignment alignment, LineBreakMode mode,
                                    int numberOfLines) {
    if (text.empty()) return {};
    const detail::LaidOutText& t =
        detail::laidOutText(text, font, {rect.size, mode, numberOfLines, alignment});
    setSource(color);
    showPrepared(cr_, *t.text, rect);
    return t.size;
}

Size CairoGraphicsContext::drawText(const AttributedText& text, const Rect& rect,
                                    TextAlignment alignment, LineBreakMode mode,
                                    int numberOfLines) {
    if (text.text().empty()) return {};
    detail::PreparedText t(text, {rect.size, mode, numberOfLines, alignment}, state_.alpha);
    setSource(text.baseColor());
    showPrepared(cr_, t, rect);
    return t.metrics().size;
}

namespace {

// Paints part of a picture (src, in pixels) into a destination rect (in points).
void paintPart(cairo_t* cr, cairo_surface_t* img, const Rect& src, const Rect& dst, double alpha) {
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    countPixels(cr, dst.minX(), dst.minY(), dst.maxX(), dst.maxY());
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / src.width(), dst.height() / src.height());
    // A part of its own, so filtering at its edges does not reach into the neighbouring parts.
    cairo_surface_t* part = img;
    bool whole = src.x() == 0 && src.y() == 0 &&
                 src.width() == cairo_image_surface_get_width(img) &&
                 src.height() == cairo_image_surface_get_height(img);
    if (!whole)
        part = cairo_surface_create_for_rectangle(img, src.x(), src.y(), src.width(), src.height());
    cairo_set_source_surface(cr, part, 0, 0);
    if (!whole) cairo_surface_destroy(part);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    if (alpha >= 1) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace

namespace {

// Moves the edges where the nine parts of a stretched picture meet onto whole device pixels
// (unless the context is turned): two parts meeting inside a pixel would each cover it only
// partly, and what shows through there is a thin seam across the picture.
void snapInnerEdges(cairo_t* cr, double xs[4], double ys[4]) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return;
    for (double* edges : {xs, ys}) {
        const bool horizontal = edges == xs;
        for (int i = 1; i <= 2; ++i) {
            double x = horizontal ? edges[i] : 0, y = horizontal ? 0 : edges[i];
            cairo_user_to_device(cr, &x, &y);
            (horizontal ? x : y) = std::round(horizontal ? x : y);
            cairo_device_to_user(cr, &x, &y);
            edges[i] = std::clamp(horizontal ? x : y, edges[0], edges[3]);
        }
        edges[2] = std::max(edges[2], edges[1]);
    }
}

// Paints a picture (stretched between its caps when it has them) filling rect.
void paintPicture(cairo_t* cr, const Image& image, const Rect& rect, double alpha) {
    const Bitmap& bm = image.bitmap();
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bm.pixels.data())),
        CAIRO_FORMAT_ARGB32, bm.width, bm.height, bm.width * 4);
    Rect whole(0, 0, bm.width, bm.height);
    if (!image.isStretchable()) {
        paintPart(cr, s, whole, rect, alpha);
    } else {
        // Nine parts: the caps keep their size in points, the middle stretches. Caps wider than
        // the destination shrink in proportion.
        const EdgeInsets& c = image.capInsets();
        double sc = image.scale();
        double left = std::max(0.0, c.left), right = std::max(0.0, c.right);
        double top = std::max(0.0, c.top), bottom = std::max(0.0, c.bottom);
        double fx = (left + right > rect.width()) ? rect.width() / (left + right) : 1;
        double fy = (top + bottom > rect.height()) ? rect.height() / (top + bottom) : 1;
        double sxs[4] = {0, left * sc, bm.width - right * sc, double(bm.width)};
        double sys[4] = {0, top * sc, bm.height - bottom * sc, double(bm.height)};
        double dxs[4] = {rect.x(), rect.x() + left * fx, rect.maxX() - right * fx, rect.maxX()};
        double dys[4] = {rect.y(), rect.y() + top * fy, rect.maxY() - bottom * fy, rect.maxY()};
        snapInnerEdges(cr, dxs, dys);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                Rect src(sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]);
                Rect dst(dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]);
                // An empty stretch column/row of the source: stretch its neighbouring pixel.
                if (src.width() <= 0 && dst.width() > 0)
                    src = Rect(std::max(0.0, sxs[i] - 1), src.y(), 1, src.height());
                if (src.height() <= 0 && dst.height() > 0)
                    src = Rect(src.x(), std::max(0.0, sys[j] - 1), src.width(), 1);
                paintPart(cr, s, src, dst, alpha);
            }
        }
    }
    cairo_surface_destroy(s);
}

// Pictures as last drawn at a size in pixels (scaled, or stretched between their caps), so
// that a picture drawn again at the same size is copied rather than filtered anew. Per
// thread; the entries used last, within a budget of bytes.
class ScaledPictures {
  public:
    static constexpr size_t kBudgetBytes = 8u << 20;

    ~ScaledPictures() {
        for (auto& e : entries_) cairo_surface_destroy(e.surface);
    }
    // The picture filling w x h pixels at sx x sy pixels per point (made now when not kept):
    // what drawing it into a rect of that size in points gives.
    cairo_surface_t* get(const Image& image, int w, int h, double sx, double sy) {
        const Bitmap* pixels = image.sharedBitmap().get();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->pixels == pixels && !it->owner.expired() && it->w == w && it->h == h &&
                it->sx == sx && it->sy == sy && it->caps == image.capInsets() &&
                it->scale == image.scale()) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().surface;
            }
        }
        // Copies of pictures no longer held by anyone are of no use: they go first.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!it->owner.expired()) {
                ++it;
                continue;
            }
            bytes_ -= size_t(it->w) * size_t(it->h) * 4;
            cairo_surface_destroy(it->surface);
            it = entries_.erase(it);
        }
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(made);
        cairo_scale(cr, sx, sy);
        paintPicture(cr, image, {0, 0, w / sx, h / sy}, 1.0);
        cairo_destroy(cr);
        entries_.push_front(
            {pixels, image.sharedBitmap(), w, h, sx, sy, image.capInsets(), image.scale(), made});
        bytes_ += size_t(w) * size_t(h) * 4;
        while (bytes_ > kBudgetBytes && entries_.size() > 1) {
            bytes_ -= size_t(entries_.back().w) * size_t(entries_.back().h) * 4;
            cairo_surface_destroy(entries_.back().surface);
            entries_.pop_back();
        }
        return made;
    }

  private:
    struct Entry {
        const Bitmap* pixels;
        std::weak_ptr<const Bitmap> owner;  // an address reused by other pixels is no match
        int w, h;
        double sx, sy;
        EdgeInsets caps;
        double scale;
        cairo_surface_t* surface;
    };
    std::list<Entry> entries_;
    size_t bytes_ = 0;
};

ScaledPictures& scaledPictures() {
    thread_local ScaledPictures pictures;
    return pictures;
}

}  // namespace

namespace {

// A kept drawing: its pixels and how the drawing lay on them.
struct CairoKept final : KeptDrawing {
    ~CairoKept() override {
        if (surface) cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr;
    int w = 0, h = 0;
    double sx = 0, sy = 0;
    // Where the drawing's origin lay in the pixels (a box off the pixel grid lies within its
    // first pixel there).
    double ox = 0, oy = 0;
    // Whether the pixels hold the drawing as it stands, and whether they were copied again
    // since they were drawn.
    bool holds = false;
    bool reused = false;
};

}  // namespace

void CairoGraphicsContext::drawKept(std::unique_ptr<KeptDrawing>& kept, bool& fresh,
                                    const Rect& box,
                                    const std::function<void(GraphicsContext&)>& draw) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double x0 = box.x(), y0 = box.y(), x1 = box.maxX(), y1 = box.maxY();
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    const bool upright = usesKept_ && m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 &&
                         std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) &&
                         std::isfinite(y1);
    // The whole pixels the box covers (edges within a millionth of a pixel edge are on it).
    constexpr double kEdge = 1e-6;
    const double px0 = std::floor(x0 + kEdge), py0 = std::floor(y0 + kEdge);
    const double px1 = std::ceil(x1 - kEdge), py1 = std::ceil(y1 - kEdge);
    const bool copyable =
        upright && px1 > px0 && py1 > py0 && (px1 - px0) * (py1 - py0) <= (1 << 22);
    if (!copyable) {
        draw(*this);
        return;
    }
    const int w = int(px1 - px0), h = int(py1 - py0);
    // The drawing keeps its place within the pixels, so a copy shows exactly what drawing it
    // here shows; moved by whole pixels, it is the same copy.
    const double ox = m.x0 - px0, oy = m.y0 - py0;
    auto* k = dynamic_cast<CairoKept*>(kept.get());
    if (!fresh && k && (!k->holds || !k->reused)) {
        // Changed again before its copy was of any use (a chart redrawn on every paint):
        // keeping it would only add clearing the copy and copying it to drawing it. It is
        // drawn in place, and kept again once it is painted unchanged.
        k->holds = false;
        fresh = true;
        draw(*this);
        return;
    }
    if (!k || !fresh || !k->holds || k->w != w || k->h != h || k->sx != m.xx || k->sy != m.yy ||
        std::abs(k->ox - ox) > kEdge || std::abs(k->oy - oy) > kEdge) {
        if (!k) {
            kept = std::make_unique<CairoKept>();
            k = static_cast<CairoKept*>(kept.get());
        }
        if (k->surface && (k->w != w || k->h != h)) {
            cairo_surface_destroy(k->surface);
            k->surface = nullptr;
        }
        if (!k->surface) k->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        k->w = w;
        k->h = h;
        k->sx = m.xx;
        k->sy = m.yy;
        k->ox = ox;
        k->oy = oy;
        cairo_t* cr = cairo_create(k->surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        countPixels(cr, 0, 0, w, h);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_matrix_t inKept;
        cairo_matrix_init(&inKept, m.xx, 0, 0, m.yy, ox, oy);
        cairo_set_matrix(cr, &inKept);
        {
            CairoGraphicsContext inner(cr);
            draw(inner);
        }
        cairo_destroy(cr);
        fresh = true;
        k->holds = true;
        k->reused = false;
    } else {
        k->reused = true;
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, k->surface, px0, py0);
    cairo_rectangle(cr_, px0, py0, w, h);
    countPixels(cr_, px0, py0, px1, py1);
    if (state_.alpha >= 1) {
        cairo_fill(cr_);
    } else {
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, state_.alpha);
    }
    cairo_restore(cr_);
}

void CairoGraphicsContext::drawImage(const Image& image, const Rect& rect) {
    const Bitmap& bm = image.bitmap();
    if (bm.width <= 0 || bm.height <= 0 || rect.isEmpty()) return;
    const double alpha = state_.alpha;
    // Without turning or mirroring, a picture covers whole device pixels: its edges go to the
    // nearest pixel edge (as boxes do, see pixelAligned), and a copy kept at that size is
    // copied as it is (filtered, or stretched between its caps, once). Filtering it anew into
    // a rect off the pixel grid would cost every paint several times the copy.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double x0 = rect.x(), y0 = rect.y(), x1 = rect.maxX(), y1 = rect.maxY();
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && std::isfinite(x0) &&
                         std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    const bool plain =
        upright && x1 - x0 >= 1 && y1 - y0 >= 1 && (x1 - x0) * (y1 - y0) <= (1 << 22);
    if (!plain) {
        paintPicture(cr_, image, rect, alpha);
        return;
    }
    const int w = int(x1 - x0), h = int(y1 - y0);
    if (image.isOneColour()) {
        // A plain colour, however scaled or stretched: filled as that colour.
        const uint32_t p = image.firstPixel();
        const double a = double(p >> 24) / 255;
        if (a <= 0) return;
        auto channel = [a, p](int shift) { return double((p >> shift) & 0xff) / 255 / a; };
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_source_rgba(cr_, channel(16), channel(8), channel(0), a * alpha);
        cairo_rectangle(cr_, x0, y0, w, h);
        countPixels(cr_, x0, y0, x1, y1);
        cairo_fill(cr_);
        cairo_restore(cr_);
        return;
    }
    cairo_surface_t* copy = scaledPictures().get(image, w, h, m.xx, m.yy);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, copy, x0, y0);
    cairo_rectangle(cr_, x0, y0, w, h);
    countPixels(cr_, x0, y0, x1, y1);
    if (alpha >= 1) {
        cairo_fill(cr_);
    } else {
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
}

}  // namespace platform
