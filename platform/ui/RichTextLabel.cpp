/*
 * Shows parsed markup as attributed text, keeping the parse result so that apply can restyle it
 * after a change of base font or colour without parsing again.
 */
#include "platform/ui/RichTextLabel.h"

#include "platform/render/TextMeasure.h"

namespace platform {

RichTextLabel::RichTextLabel() : RichTextLabel(Rect{}) {}

RichTextLabel::RichTextLabel(const Rect& frame) : Label(frame) {
    setNumberOfLines(0);
    setLineBreakMode(LineBreakMode::WordWrap);
    setBackgroundColor(Color::clear());
    setFont(baseFont_);
}

void RichTextLabel::setMarkup(const std::string& markup) {
    markup_ = markup;
    parsed_ = RichTextMarkup::parse(markup);
    apply();
}

void RichTextLabel::setBaseFont(const Font& font) {
    baseFont_ = font;
    setFont(font);
    apply();
}

void RichTextLabel::setBaseColor(const Color& color) {
    baseColor_ = color;
    setTextColor(color);
    // The attributed text carries the base colour it was built with, so it has to be rebuilt.
    apply();
}

void RichTextLabel::apply() {
    setAttributedText(parsed_.attributedText(baseFont_, baseColor_));
    setNeedsDisplay();
}

Size RichTextLabel::optimumSize() const {
    const double width = frame().width();
    if (plainText().empty()) return {width, 0};
    // A label with no width yet is measured unbounded, so only explicit breaks add lines; the
    // width returned is still the frame's.
    const Size s =
        TextMeasure::size(parsed_.attributedText(baseFont_, baseColor_),
                          {width > 0 ? width : kUnbounded, kUnbounded}, LineBreakMode::WordWrap, 0);
    return {width, s.height};
}

}  // namespace platform
