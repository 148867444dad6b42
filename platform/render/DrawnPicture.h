// A picture the app draws itself instead of loading it: a simple shape, a glyph of the icon
// font, or a glyph on a shape, in a size in points. One line of the picture table
// (PictureTable) describes one. Plain value; drawing works on any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/render/Color.h"
#include "platform/render/Geometry.h"
#include "platform/render/Image.h"

namespace platform {

struct DrawnPicture {
    enum class Shape {
        None,
        Rect,    // the whole picture, with rounded corners of `radius`
        Circle,  // the largest circle in the middle
        Line,    // a bar `weight` thick across the picture, in the middle or at the bottom
        Corner,  // the triangle over the top-left half (a ribbon across a corner)
        Bubble,  // a speech bubble whose tail points to `side`
        Bars,    // level bars 8 points high and 3 apart, stacked up from the bottom
        Flag,    // the flag of `country`, 3:2, as large as fits 2 points inside, in the middle
    };
    enum class Side { None, Left, Right };

    std::string name;
    Size size;

    Shape shape = Shape::None;
    Color fill = Color::clear();
    Color border = Color::clear();  // a one-point outline when not clear
    double radius = 0;
    double weight = 1;       // Line: thickness
    bool atBottom = false;   // Line: along the bottom edge
    Side side = Side::None;  // Bubble: its tail; Line: the end that carries a raised mark
    std::string country;     // Flag: "cn", "de", "eu", "gb", "jp" or "us"

    std::string icon;  // glyph name in the icon font; empty: no glyph
    char32_t glyph = 0;
    Color color = Color::hex(0x666666);
    double pointSize = 0;  // 0: four fifths of the shorter side
    bool flipped = false;

    // The picture's pixels at a scale (pixels per point).
    Bitmap draw(double scale) const;

    // Whether a flag of that country code can be drawn.
    static bool drawsFlagOf(std::string_view country);
};

}  // namespace platform
