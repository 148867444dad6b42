/*
 * Holds a Cairo ARGB32 image together with its scale, and offers two ways to its pixels. Drawing
 * goes through Cairo contexts, which context() scales so that callers work in points; copying,
 * moving and reading go straight to the image memory in pixels. Direct access has to flush Cairo's
 * pending drawing first, and direct writes have to be reported back to Cairo afterwards. A
 * moved-from surface has no Impl, so it can only be destroyed or assigned to.
 */
#include "platform/render/Surface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/CairoGraphicsContext.h"
#include "platform/render/PixelCount.h"

namespace platform {

// Owns one reference to the Cairo surface. Moving a Surface hands over the whole Impl, so the
// reference is dropped once.
struct Surface::Impl {
    cairo_surface_t* surface = nullptr;
    double scale = 2;
    ~Impl() {
        if (surface) cairo_surface_destroy(surface);
    }
};

Surface::Surface(int pixelWidth, int pixelHeight, double scale) : impl_(std::make_unique<Impl>()) {
    // A zero or negative side becomes one pixel, so an empty size still gives an image that can be
    // drawn on.
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(pixelWidth, 1),
                                                std::max(pixelHeight, 1));
    // size() divides by the scale, so zero and negative values are replaced by 1.
    impl_->scale = scale > 0 ? scale : 1;
}

Surface::Surface(uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, double scale)
    : impl_(std::make_unique<Impl>()) {
    // Cairo neither copies nor frees these pixels: destroying the surface leaves the buffer to the
    // caller.
    impl_->surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, pixelWidth,
                                                         pixelHeight, stride);
    impl_->scale = scale > 0 ? scale : 1;
}

int Surface::strideFor(int pixelWidth) {
    return cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
}

Surface Surface::forPoints(Size points, double scale) {
    // Part pixels round up: 10.2 points at scale 2 are 20.4, so 21 pixels. The small subtraction
    // keeps floating-point noise from adding a pixel, as 33.0000000001 gives 33 and not 34.
    return Surface(int(std::ceil(points.width * scale - 1e-9)),
                   int(std::ceil(points.height * scale - 1e-9)), scale);
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
Surface::~Surface() = default;
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;

int Surface::pixelWidth() const {
    return cairo_image_surface_get_width(impl_->surface);
}
int Surface::pixelHeight() const {
    return cairo_image_surface_get_height(impl_->surface);
}
double Surface::scale() const {
    return impl_->scale;
}
Size Surface::size() const {
    // Worked out from whole pixels, so it can exceed the size given to forPoints: 21 pixels at
    // scale 2 are 10.5 points, not 10.2.
    return {pixelWidth() / impl_->scale, pixelHeight() / impl_->scale};
}

std::unique_ptr<GraphicsContext> Surface::context() {
    cairo_t* cr = cairo_create(impl_->surface);
    cairo_scale(cr, impl_->scale, impl_->scale);
    auto ctx = std::make_unique<CairoGraphicsContext>(cr);
    // Gives up this function's reference; the returned context must hold its own to go on drawing.
    cairo_destroy(cr);
    return ctx;
}

void Surface::clear(const Color& color) {
    cairo_t* cr = cairo_create(impl_->surface);
    // SOURCE replaces the pixels, alpha included. With Cairo's default operator a translucent
    // colour would blend with the old content, and a transparent one would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    if (PixelCount* count = PixelCount::active())
        count->add(uint64_t(pixelWidth()) * uint64_t(pixelHeight()));
    cairo_paint(cr);
    cairo_destroy(cr);
}

void Surface::movePixels(const Rect& from, int dx, int dy) {
    const int w = pixelWidth(), h = pixelHeight();
    // Whole pixels inside the surface, where they come from and where they go.
    int x0 = int(std::lround(from.minX())), y0 = int(std::lround(from.minY()));
    int x1 = int(std::lround(from.maxX())), y1 = int(std::lround(from.maxY()));
    // Clips source and destination in one step: x0 >= -dx keeps x0 + dx from going negative, and
    // x1 <= w - dx keeps the end within the width. With w = 16, columns 3 to 11 and dx = 9, x1
    // becomes 7, so columns 3 to 7 land on 12 to 16.
    x0 = std::max({x0, 0, -dx});
    y0 = std::max({y0, 0, -dy});
    x1 = std::min({x1, w, w - dx});
    y1 = std::min({y1, h, h - dy});
    if (x1 <= x0 || y1 <= y0 || (dx == 0 && dy == 0)) return;
    cairo_surface_flush(impl_->surface);
    uint8_t* base = cairo_image_surface_get_data(impl_->surface);
    const size_t s = size_t(stride()), bytes = size_t(x1 - x0) * 4;
    auto row = [&](int y) {
        // With dy == 0 a row's source and target can overlap, which memmove allows and memcpy does
        // not.
        std::memmove(base + size_t(y + dy) * s + size_t(x0 + dx) * 4,
                     base + size_t(y) * s + size_t(x0) * 4, bytes);
    };
    // Rows that go down are copied from the bottom, so that none is overwritten before it
    // is read.
    if (dy > 0) {
        for (int y = y1; y-- > y0;) row(y);
    } else {
        // Upward moves read each row before a later copy reaches it; for sideways moves the row
        // order doesn't matter.
        for (int y = y0; y < y1; ++y) row(y);
    }
    // Tells Cairo that the target area was changed behind its back, so that it drops anything it
    // had cached of it.
    cairo_surface_mark_dirty_rectangle(impl_->surface, x0 + dx, y0 + dy, x1 - x0, y1 - y0);
}

const uint8_t* Surface::data() const {
    // Completes pending drawing so that the memory is current. After drawing again, call data()
    // anew instead of reading through an old pointer.
    cairo_surface_flush(impl_->surface);
    return cairo_image_surface_get_data(impl_->surface);
}

int Surface::stride() const {
    return cairo_image_surface_get_stride(impl_->surface);
}

Bitmap Surface::toBitmap() const {
    Bitmap bm;
    bm.width = pixelWidth();
    bm.height = pixelHeight();
    bm.pixels.resize(size_t(bm.width) * size_t(bm.height));
    const uint8_t* d = data();
    int s = stride();
    for (int y = 0; y < bm.height; ++y) {
        // Copied row by row because the stride may be wider than the pixels, while the bitmap's
        // rows follow each other without padding.
        std::copy_n(reinterpret_cast<const uint32_t*>(d + size_t(y) * size_t(s)), bm.width,
                    bm.pixels.begin() + std::ptrdiff_t(y) * bm.width);
    }
    return bm;
}

Color Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    uint32_t p =
        *reinterpret_cast<const uint32_t*>(data() + size_t(y) * size_t(stride()) + size_t(x) * 4);
    // A one-pixel bitmap lets Bitmap::colorAt turn the premultiplied value into a Color, so that
    // conversion isn't repeated here.
    Bitmap one;
    one.width = one.height = 1;
    one.pixels = {p};
    return one.colorAt(0, 0);
}

double Surface::inkCoverage(const Rect& pixelRect, const Color& background,
                            double tolerance) const {
    // Clipped to the surface first, so parts of the rect outside it count neither as ink nor in
    // the total.
    Rect r = pixelRect.intersection(Rect(0, 0, pixelWidth(), pixelHeight())).integral();
    if (r.isEmpty()) return 0;
    size_t ink = 0, total = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y) {
        for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
            Color c = pixel(x, y);
            // Compare as if composed on the background.
            double dr = std::fabs(c.r * c.a + background.r * (1 - c.a) - background.r);
            double dg = std::fabs(c.g * c.a + background.g * (1 - c.a) - background.g);
            double db = std::fabs(c.b * c.a + background.b * (1 - c.a) - background.b);
            // Alpha counts only where the pixel is more opaque than the background. This finds
            // opaque black on transparent black, where the colour differences are all 0 but this
            // one is 1; a transparent pixel on an opaque background is no ink.
            double da = std::fabs(std::max(c.a, background.a) - background.a);
            if (std::max({dr, dg, db, da}) > tolerance) ++ink;
            ++total;
        }
    }
    return total ? double(ink) / double(total) : 0;
}

namespace {
// Cairo hands over the PNG in pieces, in order; closure is the vector that encodePng passes in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool Surface::writePng(const std::string& path) const {
    cairo_surface_flush(impl_->surface);
    return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> Surface::encodePng() const {
    std::vector<uint8_t> out;
    cairo_surface_flush(impl_->surface);
    // A failed write may leave the start of a PNG in the vector, so it is emptied: an empty result
    // means failure.
    if (cairo_surface_write_to_png_stream(impl_->surface, appendBytes, &out) !=
        CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

void* Surface::cairoSurface() const {
    // Borrowed: no reference is added, so the pointer must not be destroyed by the caller or used
    // after this Surface is gone.
    return impl_->surface;
}

}  // namespace platform
