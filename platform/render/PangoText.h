// Internal to the render folder: Pango layouts shared by measurement and Cairo drawing.
// Layouts come from one Pango context per thread with unhinted metrics, so text measures the
// same at every pixel scale.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/render/TextMeasure.h"

namespace platform::detail {

PangoContext* textContext();
// A new description of the font; the caller frees it with pango_font_description_free.
PangoFontDescription* newFontDescription(const Font& font);

// A layout ready to draw: Pango's layout plus the part of it that is shown.
class PreparedText {
  public:
    // Plain text in one font; colour is left to the Cairo source.
    PreparedText(std::string_view text, const Font& font, const TextLayoutOptions& options);
    // Attributed text with its colours (alpha multiplied by alphaFactor).
    PreparedText(const AttributedText& text, const TextLayoutOptions& options,
                 double alphaFactor = 1.0);
    ~PreparedText();
    PreparedText(const PreparedText&) = delete;
    PreparedText& operator=(const PreparedText&) = delete;

    PangoLayout* layout() const { return layout_; }
    // The lines of the whole text as laid out (shown or not).
    int lineCount() const;
    // Whether laying the text out in `options` instead, with the same font, shows exactly what
    // this layout shows. This layout's box must have no bound on its height; theirs may: a
    // label measures its text that way, then draws it in a box of the height it measured.
    bool showsAlike(const TextLayoutOptions& options, double lineHeight) const;
    // Offset of the layout's origin from the box's top-left (manual alignment of unwrapped text).
    double offsetX() const { return offsetX_; }
    // Height of the lines shown (the rest is clipped away when drawing).
    double shownHeight() const { return shownHeight_; }
    bool cutsLines() const { return cutsLines_; }
    bool clipsHorizontally() const { return clipX_; }
    TextMetrics metrics() const;

  private:
    // How the options lay a text out: the most lines shown (0: no limit), and whether it wraps.
    struct Lines {
        int most = 0;
        bool wraps = false;
    };
    static Lines linesOf(const TextLayoutOptions& options, double lineHeight);
    void configure(const TextLayoutOptions& options, double lineHeight);

    PangoLayout* layout_ = nullptr;
    TextLayoutOptions options_;
    double offsetX_ = 0;
    double shownHeight_ = 0;
    double shownWidth_ = 0;
    int shownLines_ = 0;
    bool cutsLines_ = false;
    bool clipX_ = false;
    bool empty_ = false;
};

// The key of a plain text's layout in the per-thread keeps of laid-out texts and sizes: the
// text, the font and every option that changes the layout.
[[nodiscard]] std::string layoutKey(std::string_view text, const Font& font,
                                    const TextLayoutOptions& options);

// A plain text laid out, with its size.
struct LaidOutText {
    std::unique_ptr<PreparedText> text;
    Size size;
};
// The layout of a plain text in a font and options, from the per-thread keep of the texts laid
// out lately for drawing or measuring (made now when none there shows the same). Valid until
// the next call on the thread.
[[nodiscard]] const LaidOutText& laidOutText(std::string_view text, const Font& font,
                                             const TextLayoutOptions& options);

}  // namespace platform::detail
