#include "platform/render/DrawnPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

// A five-pointed star of outer radius r around (x, y), its first point at `angle` (radians,
// 0 pointing up), added to the path.
void star(cairo_t* cr, double x, double y, double r, double angle = 0) {
    constexpr double kInner = 0.382;  // inner to outer radius of a regular star
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = angle + i * M_PI / 5;
        const double d = i % 2 ? r * kInner : r;
        cairo_line_to(cr, x + d * std::sin(a), y - d * std::cos(a));
    }
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, const Color& c) {
    cairo_rectangle(cr, x, y, w, h);
    setSource(cr, c);
    cairo_fill(cr);
}

// A band of width `t` along the line from (x0, y0) to (x1, y1).
void band(cairo_t* cr, double x0, double y0, double x1, double y1, double t, const Color& c) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_line_width(cr, t);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    setSource(cr, c);
    cairo_stroke(cr);
}

// The flag of a country in the box (x, y, w, h), simplified to what reads at the size of an
// icon. False for a code without a flag here.
bool drawFlag(cairo_t* cr, std::string_view country, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    const Color gold = Color::hex(0xffcc00), white = Color::white();
    bool drawn = true;
    if (country == "cn") {
        fillRect(cr, 0, 0, w, h, Color::hex(0xde2910));
        const double u = h / 20;  // the flag is 30 x 20 units
        const Color yellow = Color::hex(0xffde00);
        star(cr, 5 * u, 5 * u, 3 * u);
        // The four small stars each point at the big one's centre.
        for (auto [sx, sy] : {std::pair{10.0, 2.0}, {12.0, 4.0}, {12.0, 7.0}, {10.0, 9.0}})
            star(cr, sx * u, sy * u, u, std::atan2(5 - sx, sy - 5));
        setSource(cr, yellow);
        cairo_fill(cr);
    } else if (country == "de") {
        fillRect(cr, 0, 0, w, h / 3, Color::black());
        fillRect(cr, 0, h / 3, w, h / 3, Color::hex(0xdd0000));
        fillRect(cr, 0, 2 * h / 3, w, h - 2 * h / 3, Color::hex(0xffce00));
    } else if (country == "eu") {
        fillRect(cr, 0, 0, w, h, Color::hex(0x003399));
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            star(cr, w / 2 + h / 3 * std::sin(a), h / 2 - h / 3 * std::cos(a), h / 18);
        }
        setSource(cr, gold);
        cairo_fill(cr);
    } else if (country == "gb") {
        const Color red = Color::hex(0xc8102e);
        fillRect(cr, 0, 0, w, h, Color::hex(0x012169));
        band(cr, 0, 0, w, h, h / 5, white);
        band(cr, w, 0, 0, h, h / 5, white);
        band(cr, 0, 0, w, h, h / 15, red);
        band(cr, w, 0, 0, h, h / 15, red);
        fillRect(cr, 0, h / 3, w, h / 3, white);
        fillRect(cr, (w - h / 3) / 2, 0, h / 3, h, white);
        fillRect(cr, 0, 0.4 * h, w, 0.2 * h, red);
        fillRect(cr, (w - 0.2 * h) / 2, 0, 0.2 * h, h, red);
    } else if (country == "jp") {
        fillRect(cr, 0, 0, w, h, white);
        cairo_arc(cr, w / 2, h / 2, 0.3 * h, 0, 2 * M_PI);
        setSource(cr, Color::hex(0xbc002d));
        cairo_fill(cr);
    } else if (country == "us") {
        const double stripe = h / 13;
        for (int i = 0; i < 13; ++i)
            fillRect(cr, 0, i * stripe, w, stripe, i % 2 ? white : Color::hex(0xb22234));
        const double cw = 0.4 * w, ch = 7 * stripe;
        fillRect(cr, 0, 0, cw, ch, Color::hex(0x3c3b6e));
        // The stars as a grid of small ones: 5 rows of 6.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 6; ++col)
                star(cr, cw * (col + 0.5) / 6, ch * (row + 0.5) / 5, ch / 11);
        setSource(cr, white);
        cairo_fill(cr);
    } else {
        drawn = false;
    }
    cairo_restore(cr);
    return drawn;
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
        case DrawnPicture::Shape::Flag: {
            // 3:2, as large as fits two points inside the picture, on whole points; a thin
            // edge keeps white parts apart from a white card.
            const double fw = std::floor(std::min(w - 4, (h - 4) * 1.5) / 3) * 3;
            const double fh = fw / 1.5;
            const double x = std::floor((w - fw) / 2), y = std::floor((h - fh) / 2);
            if (!drawFlag(cr, p.country, x, y, fw, fh)) return;
            cairo_rectangle(cr, x + 0.25, y + 0.25, fw - 0.5, fh - 0.5);
            setSource(cr, p.border.isClear() ? Color::hex(0x000000).withAlpha(0.2) : p.border);
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
            return;
        }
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

bool DrawnPicture::drawsFlagOf(std::string_view country) {
    for (std::string_view c : {"cn", "de", "eu", "gb", "jp", "us"})
        if (c == country) return true;
    return false;
}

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
