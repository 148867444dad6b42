/*
 * Finds icon font glyphs by name and draws them with Pango and Cairo. The name list is read once
 * for the process, while each thread gets its own Pango context, made after the font file is
 * registered. A code point of 0 means "no glyph" throughout: codepoint() returns it for an unknown
 * name and draw() then does nothing.
 */
#include "platform/render/IconFont.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace platform {
namespace detail {
void linkLeakSuppressions();
}  // namespace detail

namespace {

// Adds the font file to fontconfig's application fonts once; Pango font maps made afterwards
// see it. A missing file leaves the family to Pango's stand-in.
void registerFontFile() {
    // Several threads may make their contexts at once; the others wait here until the font is
    // registered.
    static std::once_flag once;
    std::call_once(once, [] {
        detail::linkLeakSuppressions();
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(IconFont::kFontFile));
    });
}

// The package's list has one glyph a line: `"name": hex,`.
std::map<std::string, char32_t, std::less<>> readCodepoints() {
    // std::less<> lets codepoint() search with a string_view without building a string. If the
    // file cannot be opened the map stays empty.
    std::map<std::string, char32_t, std::less<>> glyphs;
    std::ifstream in(IconFont::kCodepointFile);
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find('"');
        // A failed search passes npos on to the next, so a line lacking a quote or the colon is
        // skipped. The colon is sought after the closing quote, so one inside the name does no
        // harm.
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        const size_t colon = close == std::string::npos ? close : line.find(':', close);
        if (colon == std::string::npos) continue;
        char* end = nullptr;
        // Leading spaces are skipped and parsing stops at the comma: `"x": e001,` gives 0xe001.
        const unsigned long cp = std::strtoul(line.c_str() + colon + 1, &end, 16);
        // Rejects a line without hex digits, 0, which is kept for "no glyph", and values beyond
        // Unicode's range.
        if (end == line.c_str() + colon + 1 || cp == 0 || cp > 0x10ffff) continue;
        // For a repeated name the first entry wins.
        glyphs.emplace(line.substr(open + 1, close - open - 1), char32_t(cp));
    }
    return glyphs;
}

// The context belongs to the calling thread and is released when that thread ends, so callers must
// neither unref it nor pass it to another thread.
PangoContext* iconContext() {
    struct Holder {
        PangoFontMap* map = nullptr;
        PangoContext* ctx = nullptr;
        Holder() {
            // Must come before the font map is made, or the map may not see the font.
            registerFontFile();
            map = pango_cairo_font_map_new();
            ctx = pango_font_map_create_context(map);
            cairo_font_options_t* fo = cairo_font_options_create();
            // Without hinting and position rounding, glyphs keep their outlines and can sit at
            // fractional positions, which the centring in draw() needs.
            cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(ctx, fo);
            cairo_font_options_destroy(fo);
            pango_context_set_round_glyph_positions(ctx, FALSE);
        }
        ~Holder() {
            g_object_unref(ctx);
            g_object_unref(map);
        }
    };
    thread_local Holder holder;
    return holder.ctx;
}

// The caller frees the result. The size is absolute, so Pango applies no screen resolution to it,
// and the lower limit keeps zero and negative sizes out.
PangoFontDescription* newIconFontDescription(double pointSize) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, IconFont::kFamily);
    pango_font_description_set_absolute_size(d, std::max(pointSize, 0.5) * PANGO_SCALE);
    return d;
}

// Encodes one code point for Pango, which takes UTF-8: 0xe001 becomes the three bytes ee 80 81.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xc0 | (c >> 6));
        s += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += char(0xe0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    } else {
        s += char(0xf0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3f));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    }
    return s;
}

}  // namespace

char32_t IconFont::codepoint(std::string_view name) {
    // Read on the first call; later changes to the file are not seen.
    static const auto glyphs = readCodepoints();
    auto it = glyphs.find(name);
    return it == glyphs.end() ? 0 : it->second;
}

// Pango substitutes another font when a family is missing, so this loads one and asks for its
// actual family. Empty when nothing could be loaded.
std::string IconFont::resolvedFamily() {
    PangoContext* ctx = iconContext();
    PangoFontDescription* d = newIconFontDescription(24);
    std::string family;
    if (PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(ctx), ctx, d)) {
        PangoFontDescription* got = pango_font_describe(font);
        if (const char* f = pango_font_description_get_family(got)) family = f;
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(d);
    return family;
}

bool IconFont::available() {
    return resolvedFamily() == kFamily;
}

void IconFont::draw(cairo_t* cr, char32_t glyph, const Rect& box, double pointSize,
                    const Color& color, bool flipped) {
    if (glyph == 0) return;
    PangoLayout* layout = pango_layout_new(iconContext());
    PangoFontDescription* d = newIconFontDescription(pointSize);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    const std::string text = utf8(glyph);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    // The font's logical box is its em square, the same for every glyph: centring it keeps
    // pictures of one family (a speaker with one, two or three waves) aligned.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE;
    const double h = double(logical.height) / PANGO_SCALE;
    const double cx = box.x() + box.width() / 2;
    cairo_save(cr);
    // Mirrors about the box's middle: with cx = 15, a point at x = 12 lands at 18.
    if (flipped) {
        cairo_translate(cr, cx, 0);
        cairo_scale(cr, -1, 1);
        cairo_translate(cr, -cx, 0);
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    // Pango draws from the current point as the layout's top-left. A glyph 20 high in a box 30
    // high starts 5 down; a larger one spills over both sides evenly, as nothing clips it.
    cairo_move_to(cr, cx - w / 2, box.y() + (box.height() - h) / 2);
    pango_cairo_show_layout(cr, layout);
    // cairo_restore() does not bring back the path, so the point set above is cleared here, along
    // with any path the caller had begun.
    cairo_new_path(cr);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace platform
