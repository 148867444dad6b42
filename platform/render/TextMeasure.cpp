#include "platform/render/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/render/LruCache.h"
#include "platform/render/PangoText.h"

namespace platform {
namespace detail {
void linkLeakSuppressions();
}  // namespace detail
namespace detail {

PangoContext* textContext() {
    struct Holder {
        PangoContext* ctx = nullptr;
        Holder() {
            linkLeakSuppressions();
            PangoFontMap* map = pango_cairo_font_map_new();
            ctx = pango_font_map_create_context(map);
            g_object_unref(map);
            cairo_font_options_t* fo = cairo_font_options_create();
            cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
            cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
            pango_cairo_context_set_font_options(ctx, fo);
            cairo_font_options_destroy(fo);
            pango_context_set_round_glyph_positions(ctx, FALSE);
            PangoLanguage* zh = pango_language_from_string("zh-cn");
            pango_context_set_language(ctx, zh);
        }
        ~Holder() { g_object_unref(ctx); }
    };
    thread_local Holder holder;
    return holder.ctx;
}

// Emoji need no family here: Pango lays emoji runs out in the generic family "emoji", which
// fontconfig gives the colour emoji font (fonts-noto-color-emoji), and Cairo draws its glyphs
// in their own colours.
PangoFontDescription* newFontDescription(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    std::string families =
        font.isSystem() ? std::string(kSystemFontFamily) : font.family + "," + kSystemFontFamily;
    pango_font_description_set_family(d, families.c_str());
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    double size = std::max(font.size, 0.5);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

namespace {

double toPt(int pangoUnits) {
    return double(pangoUnits) / PANGO_SCALE;
}

void setFont(PangoLayout* layout, const Font& font) {
    PangoFontDescription* d = newFontDescription(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
}

guint16 channel(double v) {
    return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

// Text is shown exactly as it was written: a word broken over two lines gets no hyphen that
// nobody typed (Pango adds one by default where it breaks inside a word).
void addNoHyphens(PangoAttrList* list) {
    PangoAttribute* a = pango_attr_insert_hyphens_new(FALSE);
    a->start_index = PANGO_ATTR_INDEX_FROM_TEXT_BEGINNING;
    a->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
    pango_attr_list_insert(list, a);
}

// Marks that end what they follow: a line never starts with one.
constexpr std::u32string_view kClosingMarks = U"？！。，、；：）」』】》〉〕］｝…‥”’?!.,;:)]}";

bool isClosingMark(gunichar c) {
    return kClosingMarks.find(char32_t(c)) != std::u32string_view::npos;
}

// The most closing marks in a row kept with what they follow ("？！", "……", "。）」"): a longer
// row ("！！！！！！") may break inside rather than run past the line.
constexpr int kKeptMarks = 3;

// Each closing mark is kept on the line of the character before it (unless that is a space):
// where Pango breaks inside a word that does not fit a line (a long number, Latin word or
// quoted phrase), or anywhere in a text wrapped by character, the character goes down with
// the mark rather than leaving the mark alone at the start of a line. Pango keeps them
// together itself where it breaks between words. Offsets are of the layout's own text (what
// Pango made valid UTF-8 of the text given).
void keepClosingMarksWithTheirText(PangoLayout* layout, PangoAttrList* list) {
    const char* text = pango_layout_get_text(layout);
    const char* end = text + std::strlen(text);
    const char* previous = nullptr;
    int marks = 0;
    for (const char* p = text; p < end; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        const bool mark = isClosingMark(c);
        marks = mark ? marks + 1 : 0;
        if (mark && marks <= kKeptMarks && previous &&
            !g_unichar_isspace(g_utf8_get_char(previous))) {
            PangoAttribute* a = pango_attr_allow_breaks_new(FALSE);
            a->start_index = guint(previous - text);
            a->end_index = guint(g_utf8_next_char(p) - text);
            pango_attr_list_insert(list, a);
        }
        previous = p;
    }
}

}  // namespace

PreparedText::PreparedText(std::string_view text, const Font& font,
                           const TextLayoutOptions& options)
    : options_(options) {
    layout_ = pango_layout_new(textContext());
    setFont(layout_, font);
    pango_layout_set_text(layout_, text.data(), int(text.size()));
    PangoAttrList* list = pango_attr_list_new();
    addNoHyphens(list);
    keepClosingMarksWithTheirText(layout_, list);
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);
    empty_ = text.empty();
    configure(options, font.lineHeight());
}

PreparedText::PreparedText(const AttributedText& text, const TextLayoutOptions& options,
                           double alphaFactor)
    : options_(options) {
    layout_ = pango_layout_new(textContext());
    setFont(layout_, text.baseFont());
    const std::string& s = text.text();
    pango_layout_set_text(layout_, s.data(), int(s.size()));
    PangoAttrList* list = pango_attr_list_new();
    addNoHyphens(list);
    keepClosingMarksWithTheirText(layout_, list);
    double maxLine = text.baseFont().lineHeight();
    for (const TextRun& run : text.runs()) {
        guint start = guint(utf8OffsetOfUtf16(s, run.range.location));
        guint end = guint(utf8OffsetOfUtf16(s, run.range.end()));
        if (end <= start) continue;
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(list, a);
        };
        PangoFontDescription* d = newFontDescription(run.font);
        add(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
        add(pango_attr_foreground_new(channel(run.color.r), channel(run.color.g),
                                      channel(run.color.b)));
        add(pango_attr_foreground_alpha_new(
            std::max<guint16>(1, channel(run.color.a * alphaFactor))));
        if (run.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (run.strikethrough) add(pango_attr_strikethrough_new(TRUE));
        maxLine = std::max(maxLine, run.font.lineHeight());
    }
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);
    if (text.lineSpacing() > 0)
        pango_layout_set_spacing(layout_, int(text.lineSpacing() * PANGO_SCALE));
    empty_ = s.empty();
    configure(options, maxLine);
}

PreparedText::~PreparedText() {
    if (layout_) g_object_unref(layout_);
}

PreparedText::Lines PreparedText::linesOf(const TextLayoutOptions& o, double lineHeight) {
    const bool bounded = o.box.width < kUnbounded;
    const bool truncates = o.lineBreak == LineBreakMode::TruncateHead ||
                           o.lineBreak == LineBreakMode::TruncateTail ||
                           o.lineBreak == LineBreakMode::TruncateMiddle;
    // Lines allowed by the count and by the box's height (at least one).
    Lines lines;
    lines.most = o.numberOfLines > 0 ? o.numberOfLines : 0;
    if (o.box.height < kUnbounded && lineHeight > 0) {
        const int fit = std::max(1, int(std::floor((o.box.height + 0.01) / lineHeight)));
        lines.most = lines.most > 0 ? std::min(lines.most, fit) : fit;
    }
    const bool singleLine = lines.most == 1;
    lines.wraps = bounded && !(singleLine && (truncates || o.lineBreak == LineBreakMode::Clip));
    return lines;
}

int PreparedText::lineCount() const {
    return pango_layout_get_line_count(layout_);
}

bool PreparedText::showsAlike(const TextLayoutOptions& o, double lineHeight) const {
    // Only the height may differ, and this layout must show all its lines. Then the other
    // shows the same lines when it wraps alike and allows as many (a limit not reached cuts
    // nothing and shortens nothing with an ellipsis).
    if (options_.box.height < kUnbounded || o.box.width != options_.box.width ||
        o.lineBreak != options_.lineBreak || o.numberOfLines != options_.numberOfLines ||
        o.alignment != options_.alignment || cutsLines_ || empty_)
        return false;
    const Lines mine = linesOf(options_, lineHeight), theirs = linesOf(o, lineHeight);
    return mine.wraps == theirs.wraps && (theirs.most == 0 || lineCount() <= theirs.most);
}

void PreparedText::configure(const TextLayoutOptions& o, double lineHeight) {
    const bool bounded = o.box.width < kUnbounded;
    const bool truncates = o.lineBreak == LineBreakMode::TruncateHead ||
                           o.lineBreak == LineBreakMode::TruncateTail ||
                           o.lineBreak == LineBreakMode::TruncateMiddle;
    const Lines allowed = linesOf(o, lineHeight);
    const int maxLines = allowed.most;
    const bool singleLine = maxLines == 1;
    const bool wraps = allowed.wraps;

    if (wraps) {
        pango_layout_set_width(layout_, int(std::max(o.box.width, 1.0) * PANGO_SCALE));
        pango_layout_set_wrap(layout_, o.lineBreak == LineBreakMode::CharWrap
                                           ? PANGO_WRAP_CHAR
                                           : PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout_,
                                   o.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                   : o.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
        if (truncates && maxLines > 0) {
            pango_layout_set_ellipsize(
                layout_, o.lineBreak == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                         : o.lineBreak == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                        : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout_, -maxLines);
        }
    } else if (bounded && truncates) {
        // One line, shortened with an ellipsis.
        pango_layout_set_width(layout_, int(std::max(o.box.width, 1.0) * PANGO_SCALE));
        pango_layout_set_ellipsize(
            layout_, o.lineBreak == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                     : o.lineBreak == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                    : PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout_, -1);
        pango_layout_set_alignment(layout_,
                                   o.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                   : o.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
    }

    // Count the lines shown and their extents.
    int lines = pango_layout_get_line_count(layout_);
    if (singleLine && !wraps) {
        // Paragraph breaks still make lines; only the first is shown.
        lines = std::min(lines, 1);
    }
    int shown = maxLines > 0 ? std::min(lines, maxLines) : lines;
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    double bottom = 0;
    double width = 0;
    int i = 0;
    do {
        if (i >= shown) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        bottom = toPt(logical.y + logical.height);
        width = std::max(width, toPt(logical.width));
        ++i;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    shownLines_ = shown;
    shownHeight_ = bottom;
    shownWidth_ = bounded ? std::min(width, o.box.width) : width;
    cutsLines_ = shown < pango_layout_get_line_count(layout_);
    clipX_ = !wraps && bounded;

    if (!wraps && bounded && !truncates) {
        // Unwrapped text in a box: align it by hand (it may stick out on both sides).
        if (o.alignment == TextAlignment::Center) offsetX_ = (o.box.width - width) / 2;
        if (o.alignment == TextAlignment::Right) offsetX_ = o.box.width - width;
    }
    if (empty_) {
        shownLines_ = 0;
        shownHeight_ = 0;
        shownWidth_ = 0;
    }
}

TextMetrics PreparedText::metrics() const {
    TextMetrics m;
    m.size = {std::ceil(shownWidth_ - 1e-6), std::ceil(shownHeight_ - 1e-6)};
    m.lineCount = shownLines_;
    m.truncated = cutsLines_ || pango_layout_is_ellipsized(layout_) ||
                  (clipX_ && options_.box.width < kUnbounded && [&] {
                      PangoRectangle r;
                      pango_layout_get_extents(layout_, nullptr, &r);
                      return toPt(r.width) > options_.box.width + 0.01;
                  }());
    if (empty_) return m;
    const char* text = pango_layout_get_text(layout_);
    GSList* list = pango_layout_get_lines_readonly(layout_);
    int i = 0;
    for (GSList* l = list; l && i < shownLines_; l = l->next, ++i) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        std::string s(text + line->start_index, size_t(line->length));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        m.lines.push_back(std::move(s));
    }
    return m;
}

std::string layoutKey(std::string_view text, const Font& font, const TextLayoutOptions& o) {
    std::string key;
    key.reserve(text.size() + font.family.size() + 48);
    key.append(text).push_back('\0');
    key.append(font.family).push_back('\0');
    auto bytes = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    bytes(font.size);
    bytes(font.bold);
    bytes(o.box.width);
    bytes(o.box.height);
    bytes(o.lineBreak);
    bytes(o.numberOfLines);
    bytes(o.alignment);
    return key;
}

namespace {
// What a kept layout weighs beside its key: Pango's lines hold a glyph, its cluster and the
// character's break attributes for every character (some 60 bytes for each byte of text).
constexpr size_t kLayoutBytesPerTextByte = 64;
constexpr size_t kLayoutBytes = 2048;
// The layouts kept: the texts on a few screens, or a few of the long texts of a field being
// typed in (a layout per keystroke, each a character longer).
constexpr size_t kKeptLayouts = 512;
constexpr size_t kKeptLayoutBytes = size_t(6) << 20;
// The sizes kept: their keys and the map's nodes.
constexpr size_t kKeptSizes = 4096;
constexpr size_t kSizeBytes = 96;
constexpr size_t kKeptSizeBytes = size_t(1) << 20;
}  // namespace

const LaidOutText& laidOutText(std::string_view text, const Font& font,
                               const TextLayoutOptions& options) {
    thread_local LruCache<LaidOutText> kept(kKeptLayouts, kKeptLayoutBytes);
    std::string key = layoutKey(text, font, options);
    if (const LaidOutText* found = kept.find(key)) return *found;
    if (options.box.height < kUnbounded) {
        // Measured without a bound on its height and drawn in a box that holds it (a label).
        TextLayoutOptions open = options;
        open.box.height = kUnbounded;
        const LaidOutText* measured = kept.find(layoutKey(text, font, open));
        if (measured && measured->text->showsAlike(options, font.lineHeight())) return *measured;
    }
    auto prepared = std::make_unique<PreparedText>(text, font, options);
    const Size size = prepared->metrics().size;
    return kept.insert(std::move(key), LaidOutText{std::move(prepared), size},
                       kLayoutBytes + kLayoutBytesPerTextByte * text.size());
}

}  // namespace detail

Size TextMeasure::size(std::string_view text, const Font& font, Size box, LineBreakMode mode,
                       int numberOfLines) {
    // Screens measure the same texts on every layout and redraw (labels, axis values): the
    // sizes are kept per thread, each the one a fresh layout gives.
    thread_local LruCache<Size> kept(detail::kKeptSizes, detail::kKeptSizeBytes);
    const TextLayoutOptions options{box, mode, numberOfLines, TextAlignment::Left};
    std::string key = detail::layoutKey(text, font, options);
    if (const Size* found = kept.find(key)) return *found;
    // Laid out where the drawing finds it: a label draws the text it has just measured.
    return kept.insert(std::move(key), detail::laidOutText(text, font, options).size,
                       detail::kSizeBytes);
}

Size TextMeasure::size(const AttributedText& text, Size box, LineBreakMode mode,
                       int numberOfLines) {
    return layout(text, {box, mode, numberOfLines, TextAlignment::Left}).size;
}

TextMetrics TextMeasure::layout(std::string_view text, const Font& font,
                                const TextLayoutOptions& options) {
    return detail::PreparedText(text, font, options).metrics();
}

TextMetrics TextMeasure::layout(const AttributedText& text, const TextLayoutOptions& options) {
    return detail::PreparedText(text, options).metrics();
}

double TextMeasure::fittingFontSize(std::string_view text, const Font& font, double width,
                                    double minimumSize) {
    for (double s = font.size; s >= minimumSize; s -= 0.5) {
        if (font.withSize(s).measure(text).width <= width) return s;
    }
    return minimumSize;
}

}  // namespace platform
