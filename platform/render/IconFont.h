// The icon font: glyphs of the Material Icons font (Debian's fonts-material-design-icons-iconfont)
// by their names, drawn with Pango for the pictures of the picture table (DrawnPicture). The
// font file is added to fontconfig's set for this process on first use, so Pango finds it even
// where the system's font cache does not list it yet. Glyph names come from the package's
// codepoint list. Any thread (one Pango context per thread).
#pragma once

#include <string>
#include <string_view>

#include "platform/render/Color.h"
#include "platform/render/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class IconFont {
  public:
    static constexpr const char* kFamily = "Material Icons";
    static constexpr const char* kFontFile =
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
    static constexpr const char* kCodepointFile =
        "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

    // The codepoint of a glyph ("search", "check_box"); 0 for a name the font does not have.
    static char32_t codepoint(std::string_view name);
    // Whether Pango draws the family with the icon font itself rather than a stand-in.
    static bool available();
    // The family name of the font Pango picks for the icon font's family (for diagnostics).
    static std::string resolvedFamily();

    // Draws a glyph in a colour and size (points), centred in a box; mirrored left to right
    // when flipped. The context's transform is in points.
    static void draw(cairo_t* cr, char32_t glyph, const Rect& box, double pointSize,
                     const Color& color, bool flipped = false);
};

}  // namespace platform
