// Fonts: a family, a size in points and a bold flag. The system font is a CJK font from
// Debian (WenQuanYi Micro Hei) so Chinese text renders; other families fall back to it for
// the characters they lack. Measurement helpers live in TextMeasure.h. Plain values.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/render/Geometry.h"

namespace platform {

struct Font {
    std::string family;  // empty: the system font
    double size = 17;
    bool bold = false;

    Font() = default;
    Font(std::string fam, double sz, bool b = false) : family(std::move(fam)), size(sz), bold(b) {}

    static Font system(double size) { return Font({}, size, false); }
    static Font boldSystem(double size) { return Font({}, size, true); }
    // A named family as the screens write it ("Helvetica-Bold", "Arial", "STHeitiSC-Light");
    // a "-Bold" suffix makes it bold.
    static Font named(std::string_view name, double size);

    bool isSystem() const { return family.empty(); }
    Font withSize(double s) const { return Font(family, s, bold); }
    Font withBold(bool b) const { return Font(family, size, b); }

    // Height of one line of text (ascent + descent) in points.
    double lineHeight() const;
    double ascent() const;
    // Size of a single line of text, no wrapping.
    Size measure(std::string_view text) const;

    friend bool operator==(const Font&, const Font&) = default;
};

std::ostream& operator<<(std::ostream& os, const Font& f);

// The family name used for the system font.
inline constexpr const char* kSystemFontFamily = "WenQuanYi Micro Hei";

}  // namespace platform
