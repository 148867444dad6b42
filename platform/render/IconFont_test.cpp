/*
 * Checks the icon font from lookup to pixels: that Pango resolves the family, that names map to
 * codepoints, and that drawn glyphs land where expected. The drawing checks go through
 * drawAndMeasure, which looks up the name, draws it and scans the surface for ink. It does not
 * clear the surface first, so each call needs a fresh one.
 */
#include "platform/render/IconFont.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/render/Surface.h"

namespace platform {
namespace {

TEST(IconFont, IsInstalledAndPangoDrawsWithIt) {
    EXPECT_TRUE(IconFont::available())
        << "Pango draws \"" << IconFont::kFamily << "\" with \"" << IconFont::resolvedFamily()
        << "\"; scripts/install-deps installs fonts-material-design-icons-iconfont";
}

TEST(IconFont, GlyphNamesGiveTheirCodepoints) {
    // Names must match exactly: the trailing space in the last case is not trimmed, so it gives 0.
    const struct {
        const char* name;
        char32_t codepoint;
    } kCases[] = {{"search", 0xe8b6},
                  {"check_box", 0xe834},
                  {"expand_more", 0xe5cf},
                  {"no_such_glyph", 0},
                  {"", 0},
                  {"search ", 0}};
    for (const auto& c : kCases) EXPECT_EQ(IconFont::codepoint(c.name), c.codepoint) << c.name;
}

// Ink of a glyph drawn in a 24-point box at 2x: the pixels' bounds and how many there are.
struct Ink {
    // The bounds start inverted so the first ink pixel sets all four; they mean nothing while
    // count is 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

Ink drawAndMeasure(Surface& s, std::string_view glyph, bool flipped = false) {
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(s.cairoSurface()));
    // draw works in points, so without this the 24-point box would cover only the top left quarter
    // of the 48-pixel surface.
    cairo_scale(cr, 2, 2);
    IconFont::draw(cr, IconFont::codepoint(glyph), Rect(0, 0, 24, 24), 24, Color::black(), flipped);
    cairo_destroy(cr);
    Ink ink;
    for (int y = 0; y < s.pixelHeight(); ++y)
        for (int x = 0; x < s.pixelWidth(); ++x)
            if (s.pixel(x, y).a > 0.5) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

TEST(IconFont, DrawsTheGlyphCentredAndMirrorsWhenFlipped) {
    Surface search(48, 48, 2);
    const Ink a = drawAndMeasure(search, "search");
    // Stops here on a blank drawing, whose bounds are unset; it also keeps the count / 50
    // tolerances below at 2 or more.
    ASSERT_GT(a.count, 100);
    // The glyph's design keeps a margin of 3 units of 24 on every side.
    EXPECT_NEAR(a.left, 6, 2);
    EXPECT_NEAR(a.top, 6, 2);
    // 47 is the last pixel index: a margin of 3 points is 6 pixels, so the ink should end near 41.
    EXPECT_NEAR(47 - a.right, 6, 2);
    EXPECT_NEAR(47 - a.bottom, 6, 2);

    Surface flipped(48, 48, 2);
    const Ink b = drawAndMeasure(flipped, "search", true);
    EXPECT_NEAR(b.count, a.count, a.count / 50);
    // Equal ink counts would also pass for an unflipped glyph, so each pixel is compared with its
    // mirror: column 6 against column 41.
    int mismatches = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            mismatches += (search.pixel(x, y).a > 0.5) != (flipped.pixel(47 - x, y).a > 0.5);
    EXPECT_LE(mismatches, a.count / 50);

    // An unknown name gives codepoint 0, which must draw nothing, not a missing-glyph box.
    Surface none(48, 48, 2);
    EXPECT_EQ(drawAndMeasure(none, "no_such_glyph").count, 0);
}

}  // namespace
}  // namespace platform
