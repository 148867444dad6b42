// Label: read-only text in a font and colour, aligned, on one or several
// lines, wrapped or truncated, optionally shrunk to fit its width, or an
// attributed text with ranges of fonts and colours. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/render/AttributedText.h"
#include "platform/render/Font.h"
#include "platform/render/TextStyle.h"
#include "platform/ui/View.h"

namespace platform {

class Label : public View {
  public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string t);
    const Font& font() const { return font_; }
    void setFont(const Font& f) {
        font_ = f;
        setNeedsDisplay();
    }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) {
        if (c == textColor_) return;
        textColor_ = c;
        setNeedsDisplay();
    }
    const Color& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const Color& c) {
        highlightedTextColor_ = c;
        setNeedsDisplay();
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) {
        if (h == highlighted_) return;
        highlighted_ = h;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) {
        alignment_ = a;
        setNeedsDisplay();
    }
    // 1 by default; 0: as many lines as the height allows.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n) {
        lines_ = n;
        setNeedsDisplay();
    }
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode m) {
        lineBreak_ = m;
        setNeedsDisplay();
    }
    // Single line text shrinks down to minimumFontSize to fit the width.
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool s) {
        shrink_ = s;
        setNeedsDisplay();
    }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double s) {
        minimumFontSize_ = s;
        setNeedsDisplay();
    }
    // The text with attribute ranges; setting it replaces text(); setText() drops it.
    const std::optional<AttributedText>& attributedText() const { return attributed_; }
    void setAttributedText(const AttributedText& t);
    // Shadow of the text.
    void setTextShadow(const Color& c, Size offset) {
        setNeedsDisplay();
        textShadowColor_ = c;
        textShadowOffset_ = offset;
        setNeedsDisplay();
    }

    // Room kept clear between the label's edges and its text (a strip whose background runs to
    // the screen's edges, its text a little in). None by default.
    const EdgeInsets& textInsets() const { return insets_; }
    void setTextInsets(const EdgeInsets& insets) {
        insets_ = insets;
        measured_.reset();
        setNeedsDisplay();
    }

    // The font size the text is drawn with (smaller when shrunk to fit).
    double effectiveFontSize() const;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    Rect drawingExtent() const override;
    // A label far wider than a screen (a crawling ticker) keeps its drawing: moving it then
    // copies what is seen rather than laying out its whole text again. So does one that an
    // animation fades (a quote tile's flash): each frame copies its text at the frame's alpha.
    bool keepsDrawing() const override;
    static constexpr double kKeptWidth = 1200;
    std::string displayText() const override { return text_; }
    const char* className() const override { return "Label"; }

  private:
    // The bounds less the text insets: where the text is laid out.
    Rect textBox() const;

    std::string text_;
    std::optional<AttributedText> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    Color highlightedTextColor_ = Color::clear();
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    bool shrink_ = false;
    double minimumFontSize_ = 0;
    Color textShadowColor_ = Color::clear();
    Size textShadowOffset_{0, -1};
    EdgeInsets insets_;
    // The text's size as last drawn, and what it was measured for.
    struct Measured {
        double width;
        Font font;
        LineBreakMode mode;
        int lines;
        Size size;
    };
    mutable std::optional<Measured> measured_;
};

}  // namespace platform
