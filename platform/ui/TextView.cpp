#include "platform/ui/TextView.h"

#include <cmath>

#include "platform/render/GraphicsContext.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Touch.h"

namespace platform {

TextView::TextView() : TextView(Rect{}) {}
TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    delegate_ = d;
    ScrollView::setDelegate(
        std::weak_ptr<ScrollViewDelegate>(std::shared_ptr<ScrollViewDelegate>(d.lock())));
}

void TextView::setText(std::string t) {
    text_ = std::move(t);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::updateContentSize() {
    Rect b = bounds();
    double w = std::max(0.0, b.width() - textContainerInset.left - textContainerInset.right);
    TextLayoutOptions options;
    options.box = {w, kUnbounded};
    const TextMetrics m = text_.empty() ? TextMetrics{} : TextMeasure::layout(text_, font, options);
    textHeight_ = m.size.height;
    linePitch_ = m.lineCount > 0 ? m.size.height / m.lineCount : font.lineHeight();
    double height = textHeight_ + textContainerInset.top + textContainerInset.bottom;
    // A text taller than the view ends a whole number of lines past its first line's top, so
    // that scrolled to its end the view's top edge lies between two lines, not through one.
    const double past = height - b.height() - textContainerInset.top;
    if (past > 0 && linePitch_ > 0)
        height += wholeLinesFrom(textContainerInset.top + past) - textContainerInset.top - past;
    setContentSize({b.width(), height});
    // A text grown shorter leaves no empty space scrolled into view.
    const double most = std::max(0.0, contentSize().height - b.height());
    if (contentOffset().y > most) setContentOffset({contentOffset().x, most});
    if (isFirstResponder()) scrollCaretToVisible();
}

double TextView::wholeLinesFrom(double y) const {
    // The first line's top, or the top of the first line that starts at or below y.
    const double top = textContainerInset.top;
    if (y <= top || linePitch_ <= 0) return y;
    return top + std::ceil((y - top) / linePitch_ - 1e-6) * linePitch_;
}

void TextView::scrollCaretToVisible() {
    // The caret stays at the end of the text: its line is the last one (an empty one after a
    // final line break).
    const double bottom = textContainerInset.top + textHeight_;
    const double top = std::max(textContainerInset.top, bottom - linePitch_);
    scrollRectToVisible({0, top, bounds().width(), bottom - top}, false);
    // Scrolled by whole lines: a top edge through a line moves down to that line's end, unless
    // the caret's line would leave the view's top (a line taller than the view).
    const double y = contentOffset().y;
    const double whole = std::min(wholeLinesFrom(y), maximumOffset().y);
    if (whole != y && whole <= top + 1e-6) setContentOffset({contentOffset().x, whole});
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = selfAs<TextView>();
    if (auto d = delegate_.lock())
        if (!d->textViewShouldBeginEditing(*this)) return false;
    text_editing::switchingFocus() = TextInput::current() != nullptr;
    bool ok = Responder::becomeFirstResponder();
    text_editing::switchingFocus() = false;
    if (!ok) return false;
    setNeedsDisplay();  // the caret
    scrollCaretToVisible();
    Keyboard::show(keyboardType);
    if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = selfAs<TextView>();
    if (auto d = delegate_.lock())
        if (!d->textViewShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    setNeedsDisplay();
    if (!text_editing::switchingFocus()) Keyboard::hide();
    if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    auto keep = selfAs<TextView>();
    if (auto d = delegate_.lock())
        if (!d->shouldChangeTextInRange(*this, range, replacement)) return false;
    text_ = replaceUtf16Range(text_, range.location, range.length, replacement);
    updateContentSize();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textViewDidChange(*this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!editable) return;
    // Return keys reach the delegate one by one, as separate key presses.
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == start) {
            replaceRange({utf16Length(text_), 0}, "\n");
            start = nl + 1;
            continue;
        }
        std::string part =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        replaceRange({utf16Length(text_), 0}, part);
        start = nl == std::string::npos ? text.size() : nl;
    }
}

void TextView::deleteBackward() {
    size_t n = lastCharacterUtf16Length(text_);
    if (n == 0 || !editable) return;
    replaceRange({utf16Length(text_) - n, n}, "");
}

Size TextView::sizeThatFits(Size size) const {
    double w = std::max(0.0, size.width - textContainerInset.left - textContainerInset.right);
    Size s = TextMeasure::size(text_.empty() ? " " : text_, font, {w, kUnbounded},
                               LineBreakMode::WordWrap, 0);
    return {size.width, s.height + textContainerInset.top + textContainerInset.bottom};
}

void TextView::touchesEnded(const TouchList& touches) {
    if (touches.empty() || !editable) return;
    becomeFirstResponder();
}

Rect TextView::caretRect() const {
    const double left = textContainerInset.left;
    const double width = std::max(0.0, bounds().width() - left - textContainerInset.right);
    TextLayoutOptions options;
    options.box = {width, kUnbounded};
    const TextMetrics m = text_.empty() ? TextMetrics{} : TextMeasure::layout(text_, font, options);
    // The last line (an empty one after a final line break) and where its text ends.
    const int lines = m.lineCount;
    const double pitch = lines > 0 ? m.size.height / lines : font.lineHeight();
    const double lastWidth = m.lines.empty() || m.lines.back().empty()
                                 ? 0
                                 : TextMeasure::size(m.lines.back(), font).width;
    constexpr double kCaretWidth = 2;
    const double w = std::min(width, lastWidth);
    // Each line is drawn aligned within the text's width; the caret follows the last one's end,
    // in the inset beside it when the line fills the width, never over its last glyph.
    double x = textAlignment == TextAlignment::Right    ? left + width
               : textAlignment == TextAlignment::Center ? left + (width + w) / 2
                                                        : left + w;
    x = std::max(0.0, std::min(x, bounds().width() - kCaretWidth));
    const double top = textContainerInset.top + std::max(0, lines - 1) * pitch;
    return {x, top, kCaretWidth, pitch};
}

void TextView::draw(GraphicsContext& g, const Rect&) {
    Rect b{0, 0, bounds().width(), std::max(bounds().height(), contentSize().height)};
    Rect r = b.inset(textContainerInset);
    g.drawText(text_, Rect{r.x(), r.y(), r.width(), kUnbounded}, font, textColor, textAlignment,
               LineBreakMode::WordWrap, 0);
    if (isFirstResponder() && editable) g.fillRect(caretRect(), Color::rgb(0, 122, 255));
}

void TextView::didMoveToWindow() {
    ScrollView::didMoveToWindow();
    if (!window() && isFirstResponder()) resignFirstResponder();
}

}  // namespace platform
