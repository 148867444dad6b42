// Surface: an image surface of W x H pixels at a scale (pixels per point), to paint a
// screen into and write to PNG. Used by the shell (window and headless shots), the test
// driver's snapshots and the tests. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/Geometry.h"
#include "platform/render/GraphicsContext.h"

namespace platform {

class Surface {
  public:
    // A surface of whole pixels, transparent at first.
    Surface(int pixelWidth, int pixelHeight, double scale = 2.0);
    // A surface over pixels that the caller keeps while the surface lives (premultiplied
    // ARGB32 rows of stride bytes, stride as data() has it for that width): a buffer shared
    // with the display.
    Surface(uint8_t* pixels, int pixelWidth, int pixelHeight, int stride, double scale);
    // A surface that covers a size in points at a scale.
    static Surface forPoints(Size points, double scale = 2.0);
    // The stride a surface of a width has (bytes per row).
    static int strideFor(int pixelWidth);
    ~Surface();
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const;
    Size size() const;  // in points

    // A context that draws in points onto this surface. Keep the surface alive while it is
    // used; several contexts in turn are fine.
    std::unique_ptr<GraphicsContext> context();
    void clear(const Color& color);
    // Moves the pixels of a rect (pixels) by whole pixels, as a copy that may overlap where
    // it comes from; what would land outside the surface is left out.
    void movePixels(const Rect& from, int dx, int dy);

    // Premultiplied ARGB32 pixels, row after row, stride() bytes per row.
    const uint8_t* data() const;
    int stride() const;
    Color pixel(int x, int y) const;  // unpremultiplied; clear outside the surface
    Bitmap toBitmap() const;
    // Share of the pixels in a rect (in pixels) that differ from a background colour by more
    // than a tolerance per component; 0 for an empty rect.
    double inkCoverage(const Rect& pixelRect, const Color& background,
                       double tolerance = 0.1) const;

    [[nodiscard]] bool writePng(const std::string& path) const;
    std::vector<uint8_t> encodePng() const;

    // The underlying cairo_surface_t, for the Cairo context and the shell.
    void* cairoSurface() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
