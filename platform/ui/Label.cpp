/*
 * Measures and draws the label's text, plain or attributed. text_ mirrors the attributed text, so
 * the checks for empty text serve both kinds. Drawing works inside the bounds less the insets,
 * takes the font size from effectiveFontSize(), and keeps the last measured size in measured_ for
 * the next draw. Setters that change the text or the insets must drop that size.
 */
#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/render/GraphicsContext.h"
#include "platform/render/TextMeasure.h"

namespace platform {

Label::Label() {
    setUserInteractionEnabled(false);
}
Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(std::string t) {
    // Equal text still has to go on when an attributed text is set, because setting plain text
    // drops the attributes.
    if (t == text_ && !attributed_) return;
    text_ = std::move(t);
    attributed_.reset();
    measured_.reset();
    setNeedsDisplay();
}

void Label::setAttributedText(const AttributedText& t) {
    attributed_ = t;
    text_ = t.text();
    measured_.reset();
    setNeedsDisplay();
}

bool Label::keepsDrawing() const {
    if (bounds().width() > kKeptWidth) return true;
    // Ancestors count as well: a label inside a fading view fades with it.
    for (const View* v = this; v; v = v->superviewPtr())
        if (v->inFlight() && v->presentationAlpha() != v->alpha()) return true;
    return false;
}

Rect Label::drawingExtent() const {
    const Rect b = bounds();
    if (textShadowColor_.isClear()) return b;
    // The shadow may fall outside the bounds: with offset (0, -1) the extent reaches one point
    // above them.
    return b.unionWith(b.offset(textShadowOffset_.width, textShadowOffset_.height));
}

double Label::effectiveFontSize() const {
    if (!shrink_ || lines_ != 1 || text_.empty()) return font_.size;
    // Without a minimum the text shrinks to half its size at most, 17 to 8.5.
    double minSize = minimumFontSize_ > 0 ? minimumFontSize_ : font_.size * 0.5;
    return TextMeasure::fittingFontSize(text_, font_, textBox().width(), minSize);
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {0, 0};
    const double across = insets_.left + insets_.right, down = insets_.top + insets_.bottom;
    // A width of 0 or less means no limit. A single line ignores the offered width and reports its
    // full one.
    Size box{size.width > 0 ? std::max(0.0, size.width - across) : kUnbounded, kUnbounded};
    if (lines_ == 1) box.width = kUnbounded;
    LineBreakMode mode = lines_ == 1 ? LineBreakMode::Clip : lineBreak_;
    // Several lines are measured with word wrap even when the label truncates; only wrapping by
    // character is kept.
    if (mode != LineBreakMode::CharWrap) mode = lines_ == 1 ? mode : LineBreakMode::WordWrap;
    const Size fits = attributed_ ? TextMeasure::size(*attributed_, box, mode, lines_)
                                  : TextMeasure::size(text_, font_, box, mode, lines_);
    return {fits.width + across, fits.height + down};
}

Rect Label::textBox() const {
    const Rect b = bounds();
    return {b.x() + insets_.left, b.y() + insets_.top,
            std::max(0.0, b.width() - insets_.left - insets_.right),
            std::max(0.0, b.height() - insets_.top - insets_.bottom)};
}

void Label::draw(GraphicsContext& g, const Rect& rect) {
    (void)rect;
    if (text_.empty()) return;
    Rect b = textBox();
    Color color =
        highlighted_ && !highlightedTextColor_.isClear() ? highlightedTextColor_ : textColor_;
    Font f = font_.withSize(effectiveFontSize());
    // Centred vertically, as the platform's label does.
    Size box{b.width(), b.height()};
    LineBreakMode mode = lineBreak_;
    // The text's size is kept while what it depends on stays the same (it is drawn often).
    if (!measured_ || measured_->width != box.width || measured_->font != f ||
        measured_->mode != mode || measured_->lines != lines_) {
        const Size size =
            attributed_ ? TextMeasure::size(*attributed_, {box.width, kUnbounded}, mode, lines_)
                        : TextMeasure::size(text_, f, {box.width, kUnbounded}, mode, lines_);
        measured_ = Measured{box.width, f, mode, lines_, size};
    }
    const Size used = measured_->size;
    double h = std::min(used.height, b.height());
    // Text 20 high in a box of 40 starts 10 down; text taller than the box starts at its top.
    Rect r{b.x(), b.y() + (b.height() - h) / 2, b.width(), h + 0.5};
    if (attributed_) {
        // Attributed text leaves here, so the label's shadow and highlight colour apply to plain
        // text only.
        g.drawText(*attributed_, r, alignment_, mode, lines_);
        return;
    }
    if (!textShadowColor_.isClear()) {
        g.drawText(text_, r.offset(textShadowOffset_.width, textShadowOffset_.height), f,
                   textShadowColor_, alignment_, mode, lines_);
    }
    g.drawText(text_, r, f, color, alignment_, mode, lines_);
}

}  // namespace platform
