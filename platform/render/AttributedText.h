// Text with ranges of font, colour, underline and strike-through, and a line spacing.
// Ranges count UTF-16 code units, as the system's code computes them from text lengths.
// Used by labels and text drawing; a plain value, main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/Font.h"

namespace platform {

struct TextRange {
    size_t location = 0;
    size_t length = 0;
    constexpr size_t end() const { return location + length; }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

// Number of UTF-16 code units of a UTF-8 text (invalid bytes count one each).
size_t utf16Length(std::string_view utf8);
// Byte offset in the UTF-8 text of a UTF-16 offset; clamped to the text's end, and a
// split surrogate pair moves to the start of its character.
size_t utf8OffsetOfUtf16(std::string_view utf8, size_t utf16Offset);

// One run of text with the same attributes, as drawing needs it.
struct TextRun {
    TextRange range;  // UTF-16
    Font font;
    Color color;
    bool underline = false;
    bool strikethrough = false;
};

class AttributedText {
  public:
    AttributedText() = default;
    // The whole text in the base font and colour.
    explicit AttributedText(std::string text, Font font = Font::system(17),
                            Color color = Color::black());

    const std::string& text() const { return text_; }
    size_t length() const { return length_; }  // UTF-16 units
    const Font& baseFont() const { return font_; }
    const Color& baseColor() const { return color_; }

    // Setters clamp the range to the text; an empty range does nothing.
    void setFont(TextRange range, const Font& font);
    void setColor(TextRange range, const Color& color);
    void setUnderline(TextRange range, bool on = true);
    void setStrikethrough(TextRange range, bool on = true);
    // Extra space between lines, in points.
    void setLineSpacing(double spacing) { lineSpacing_ = spacing; }
    double lineSpacing() const { return lineSpacing_; }

    // Appends text in the base attributes, or another attributed text with its own.
    void append(const std::string& text);
    void append(const AttributedText& other);

    // The text cut into runs of equal attributes, in order, covering it all.
    std::vector<TextRun> runs() const;
    // Attributes at one UTF-16 offset.
    TextRun attributesAt(size_t utf16Offset) const;

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

  private:
    struct Span {
        TextRange range;
        std::optional<Font> font;
        std::optional<Color> color;
        std::optional<bool> underline;
        std::optional<bool> strikethrough;
        friend bool operator==(const Span&, const Span&) = default;
    };
    void addSpan(Span span);

    std::string text_;
    size_t length_ = 0;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    double lineSpacing_ = 0;
    std::vector<Span> spans_;  // later spans win
};

}  // namespace platform
