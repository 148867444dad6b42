#include "platform/render/DrawnPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/render/IconFont.h"
#include "platform/render/Surface.h"

namespace platform {

namespace {

void setSource(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A rounded body with a tail on one side, as one outline. The tail sits between 6 and 14
// points from the top, above the rows that the chat cells stretch (their top caps are 15 and
// 20 points), and the body's corners stay inside the caps on the sides.
void bubble(cairo_t* cr, double w, double h, DrawnPicture::Side side, double inset) {
    constexpr double kTail = 6, kTop = 6, kTip = 10, kBottom = 14;
    const double r = std::min({5.0, (w - kTail) / 2, h / 2});
    const bool right = side == DrawnPicture::Side::Right;
    const double left = (right ? 0 : kTail) + inset;
    const double rightEdge = (right ? w - kTail : w) - inset;
    const double top = inset, bottom = h - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, rightEdge - r, top + r, r, -M_PI / 2, 0);
    if (right) {
        cairo_line_to(cr, rightEdge, kTop);
        cairo_line_to(cr, w - inset, kTip);
        cairo_line_to(cr, rightEdge, kBottom);
    }
    cairo_arc(cr, rightEdge - r, bottom - r, r, 0, M_PI / 2);
    cairo_arc(cr, left + r, bottom - r, r, M_PI / 2, M_PI);
    if (!right) {
        cairo_line_to(cr, left, kBottom);
        cairo_line_to(cr, inset, kTip);
        cairo_line_to(cr, left, kTop);
    }
    cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Fills the outline the shape left as the current path, then strokes the border over it.
void paint(cairo_t* cr, const DrawnPicture& p) {
    setSource(cr, p.fill);
    if (p.border.isClear()) {
        cairo_fill(cr);
        return;
    }
    cairo_fill_preserve(cr);
    setSource(cr, p.border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void drawShape(cairo_t* cr, const DrawnPicture& p) {
    const double w = p.size.width, h = p.size.height;
    const double inset = p.border.isClear() ? 0 : 0.5;  // keeps the outline inside
    switch (p.shape) {
        case DrawnPicture::Shape::None:
            return;
        case DrawnPicture::Shape::Rect:
            roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, p.radius);
            paint(cr, p);
            return;
        case DrawnPicture::Shape::Circle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - inset, 0, 2 * M_PI);
            paint(cr, p);
            return;
        case DrawnPicture::Shape::Line: {
            const double y = p.atBottom ? h - p.weight : (h - p.weight) / 2;
            cairo_rectangle(cr, 0, y, w, p.weight);
            // Half of a small triangle standing on one end: two pictures whose marked ends
            // meet show a whole one there.
            const double m = std::min({6.0, w, y});
            if (p.side == DrawnPicture::Side::Right) {
                cairo_move_to(cr, w - m, y);
                cairo_line_to(cr, w, y - m);
                cairo_line_to(cr, w, y);
                cairo_close_path(cr);
            } else if (p.side == DrawnPicture::Side::Left) {
                cairo_move_to(cr, 0, y);
                cairo_line_to(cr, 0, y - m);
                cairo_line_to(cr, m, y);
                cairo_close_path(cr);
            }
            paint(cr, p);
            return;
        }
        case DrawnPicture::Shape::Corner:
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, w, 0);
            cairo_line_to(cr, 0, h);
            cairo_close_path(cr);
            paint(cr, p);
            return;
        case DrawnPicture::Shape::Bubble:
            bubble(cr, w, h, p.side, inset);
            paint(cr, p);
            return;
        case DrawnPicture::Shape::Bars: {
            constexpr double kBar = 8, kGap = 3;
            const int n = std::max(1, int((h + kGap) / (kBar + kGap)));
            for (int i = 0; i < n; ++i)
                roundedRect(cr, inset, h - kBar - i * (kBar + kGap), w - 2 * inset, kBar, 2);
            paint(cr, p);
            return;
        }
    }
}

}  // namespace

Bitmap DrawnPicture::draw(double scale) const {
    Surface surface = Surface::forPoints(size, scale);
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(surface.cairoSurface()));
    cairo_scale(cr, scale, scale);
    drawShape(cr, *this);
    if (glyph != 0) {
        const double pt = pointSize > 0 ? pointSize : std::min(size.width, size.height) * 0.8;
        IconFont::draw(cr, glyph, Rect({0, 0}, size), pt, color, flipped);
    }
    cairo_destroy(cr);
    return surface.toBitmap();
}

}  // namespace platform
