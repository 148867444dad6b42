/*
 * Keeps text as UTF-8 while every position counts UTF-16 units, and turns overlapping attribute
 * changes into runs ready for drawing. Each setter adds a span on top of the earlier ones through
 * addSpan(), which fits it to the text. attributesAt() starts from the base attributes and lays
 * the spans over them in order; runs() samples it once between neighbouring span borders. length_
 * has to be brought up to date before spans are added, because they are clamped against it.
 */
#include "platform/render/AttributedText.h"

#include <algorithm>

namespace platform {

namespace {
// Length in bytes of the UTF-8 sequence starting with lead byte c; 1 for an invalid byte.
size_t seqLength(unsigned char c) {
    if (c < 0x80) return 1;
    // The high bits of the lead byte give the length: 0xe4 & 0xf0 is 0xe0, so three bytes.
    if ((c & 0xe0) == 0xc0) return 2;
    if ((c & 0xf0) == 0xe0) return 3;
    if ((c & 0xf8) == 0xf0) return 4;
    // Stray continuation bytes end here too; returning 1 and not 0 keeps the callers' loops
    // moving.
    return 1;
}
}  // namespace

size_t utf16Length(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        // A sequence cut off by the end of the text is shortened to what is left, so i never
        // passes the end.
        size_t n = std::min(seqLength(static_cast<unsigned char>(s[i])), s.size() - i);
        // Only four-byte sequences lie beyond U+FFFF and need a surrogate pair.
        units += (n == 4) ? 2 : 1;
        i += n;
    }
    return units;
}

size_t utf8OffsetOfUtf16(std::string_view s, size_t target) {
    size_t units = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t n = std::min(seqLength(static_cast<unsigned char>(s[i])), s.size() - i);
        size_t u = (n == 4) ? 2 : 1;
        // Stops before a character that would pass the target. For a 中 😀 without the spaces and
        // target 3, two units end at byte 4; the emoji would make four, so 4 is returned.
        if (units + u > target) break;
        units += u;
        i += n;
    }
    return i;
}

// Counts text_, not the parameter, which has been moved from by then; this relies on text_ being
// declared before length_.
AttributedText::AttributedText(std::string text, Font font, Color color)
    : text_(std::move(text)), length_(utf16Length(text_)), font_(std::move(font)), color_(color) {}

void AttributedText::addSpan(Span span) {
    if (span.range.location >= length_) return;
    // The check above keeps the subtraction from wrapping, and location + length, which could
    // overflow, is not needed. With length 11, {9, 100} becomes {9, 2}.
    span.range.length = std::min(span.range.length, length_ - span.range.location);
    if (span.range.length == 0) return;
    spans_.push_back(std::move(span));
}

void AttributedText::setFont(TextRange range, const Font& font) {
    // An empty optional leaves that attribute as the base or earlier spans set it.
    addSpan({range, font, std::nullopt, std::nullopt, std::nullopt});
}
void AttributedText::setColor(TextRange range, const Color& color) {
    addSpan({range, std::nullopt, color, std::nullopt, std::nullopt});
}
void AttributedText::setUnderline(TextRange range, bool on) {
    // Turning it off also stores a span, whose false overrides an earlier true.
    addSpan({range, std::nullopt, std::nullopt, on, std::nullopt});
}
void AttributedText::setStrikethrough(TextRange range, bool on) {
    addSpan({range, std::nullopt, std::nullopt, std::nullopt, on});
}

void AttributedText::append(const std::string& text) {
    text_ += text;
    // Existing spans were clamped to the old length, so none reaches into the new text, which
    // shows in the base attributes.
    length_ = utf16Length(text_);
}

void AttributedText::append(const AttributedText& other) {
    // Taken before the text grows: this is where the other text's offsets start.
    size_t base = length_;
    text_ += other.text_;
    length_ = utf16Length(text_);
    // The other text's base attributes become spans over its part.
    TextRange whole{base, other.length_};
    // Added before the other text's own spans so that they win over it. The explicit false values
    // keep the appended part independent of what lies below.
    addSpan({whole, other.font_, other.color_, false, false});
    for (Span s : other.spans_) {
        s.range.location += base;
        addSpan(std::move(s));
    }
}

// An offset at or past the end matches no span and gives the base attributes.
TextRun AttributedText::attributesAt(size_t offset) const {
    TextRun run{{offset, 1}, font_, color_, false, false};
    for (const Span& s : spans_) {
        if (offset < s.range.location || offset >= s.range.end()) continue;
        if (s.font) run.font = *s.font;
        if (s.color) run.color = *s.color;
        if (s.underline) run.underline = *s.underline;
        if (s.strikethrough) run.strikethrough = *s.strikethrough;
    }
    return run;
}

std::vector<TextRun> AttributedText::runs() const {
    std::vector<size_t> cuts{0, length_};
    for (const Span& s : spans_) {
        cuts.push_back(s.range.location);
        cuts.push_back(s.range.end());
    }
    std::sort(cuts.begin(), cuts.end());
    // Borders shared by several spans would otherwise give empty pieces. An empty text leaves the
    // single cut 0 and so no runs.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<TextRun> out;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        // No span starts or ends inside a piece, so its first unit speaks for all of it.
        TextRun r = attributesAt(cuts[i]);
        r.range = {cuts[i], cuts[i + 1] - cuts[i]};
        // Borders that change nothing, such as a span repeating the base colour, do not split a
        // run.
        if (!out.empty() && out.back().font == r.font && out.back().color == r.color &&
            out.back().underline == r.underline && out.back().strikethrough == r.strikethrough) {
            out.back().range.length += r.range.length;
        } else {
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace platform
