/*
 * Turns font names as the screens write them into a family, a size and a bold flag, and gets line
 * metrics from Pango. lineHeight() and ascent() share a cache that metricsOf() fills by laying out
 * a sample on first use, while measure() goes to TextMeasure each time.
 */
#include "platform/render/Font.h"

#include <map>
#include <mutex>

#include "platform/render/PangoText.h"
#include "platform/render/TextMeasure.h"

namespace platform {

namespace {
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct Metrics {
    double ascent = 0;
    double height = 0;
};

// Line metrics per font, measured once per thread.
Metrics metricsOf(const Font& font) {
    // Keyed by all three fields of Font, so equal fonts share an entry. Being thread-local it
    // needs no lock, and entries stay until the thread ends.
    thread_local std::map<std::tuple<std::string, double, bool>, Metrics> cache;
    auto key = std::make_tuple(font.family, font.size, font.bold);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    PangoLayout* layout = pango_layout_new(detail::textContext());
    PangoFontDescription* d = detail::newFontDescription(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    // Latin and Chinese together, so the height also covers the fallback font when the family
    // lacks Chinese characters.
    pango_layout_set_text(layout, "Ag\xe4\xb8\xad", -1);  // "Ag中"
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    Metrics m;
    m.height = double(logical.height) / PANGO_SCALE;
    m.ascent = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    g_object_unref(layout);
    cache.emplace(key, m);
    return m;
}
}  // namespace

Font Font::named(std::string_view name, double size) {
    std::string family(name);
    bool bold = false;
    // Medium and Semibold count as bold too, as Font has a flag and no weights.
    for (std::string_view suffix : {"-BoldMT", "-Bold", "-Medium", "-Semibold"}) {
        if (endsWith(family, suffix)) {
            family.resize(family.size() - suffix.size());
            bold = true;
            break;
        }
    }
    // Works on the already shortened name: "ArialMT" becomes "Arial", and "STHeitiSC-Light"
    // becomes "STHeitiSC", not bold.
    for (std::string_view suffix : {"-Light", "-Regular", "MT", "-Roman"}) {
        if (endsWith(family, suffix)) {
            family.resize(family.size() - suffix.size());
            break;
        }
    }
    return Font(family, size, bold);
}

double Font::lineHeight() const {
    return metricsOf(*this).height;
}
double Font::ascent() const {
    return metricsOf(*this).ascent;
}

Size Font::measure(std::string_view text) const {
    return TextMeasure::size(text, *this);
}

std::ostream& operator<<(std::ostream& os, const Font& f) {
    return os << (f.family.empty() ? std::string("system") : f.family) << " " << f.size
              << (f.bold ? " bold" : "");
}

}  // namespace platform
