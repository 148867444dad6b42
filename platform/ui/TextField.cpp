/*
 * Edits one line of UTF-8 text held in text_ and draws it with its own caret. Typed and deleted
 * characters go through replaceRange, which asks the delegate, changes the text, then sends the
 * change events. Focus passes through becomeFirstResponder and resignFirstResponder, which share
 * one static flag telling the outgoing input whether to leave the keyboard up. Whether the field
 * is editing also decides which side views show, and so how much room textRect leaves for lineRect
 * and draw.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/render/GraphicsContext.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace text_editing {
bool& switchingFocus() {
    static bool s = false;
    return s;
}
}  // namespace text_editing

TextField::TextField() = default;
TextField::TextField(const Rect& frame) : Control(frame) {}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // Holds a reference for the whole call, since a delegate or action may drop the last outside
    // one.
    auto keep = selfAs<TextField>();
    if (auto d = delegate_.lock())
        if (!d->textFieldShouldBeginEditing(*this)) return false;
    // Read before the base call, because once focus has moved current() would find this field
    // itself.
    bool wasText = TextInput::current() != nullptr;
    text_editing::switchingFocus() = wasText;
    bool ok = Responder::becomeFirstResponder();
    // Cleared on failure too; a flag left set would make a later plain resign keep the keyboard
    // up.
    text_editing::switchingFocus() = false;
    if (!ok) return false;
    setNeedsDisplay();  // the caret
    // Side views may show or hide with editing, so they are laid out again.
    setNeedsLayout();
    Keyboard::show(keyboardType);
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = selfAs<TextField>();
    if (auto d = delegate_.lock())
        if (!d->textFieldShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    setNeedsDisplay();
    setNeedsLayout();
    if (!text_editing::switchingFocus()) Keyboard::hide();
    // Locked afresh, as the delegate is held weakly and may have gone since the first question.
    if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
    sendActions(ControlEventEditingDidEnd);
    return true;
}

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    auto keep = selfAs<TextField>();
    if (auto d = delegate_.lock())
        if (!d->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    // The text changes before any event goes out, so listeners read the new value; a refusal above
    // leaves text and events untouched.
    text_ = replaceUtf16Range(text_, range.location, range.length, replacement);
    setNeedsDisplay();
    sendActions(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().postNotificationName(kTextFieldTextDidChangeNotification);
    return true;
}

void TextField::insertText(const std::string& text) {
    auto keep = selfAs<TextField>();
    size_t start = 0;
    // Each return key is its own event: the delegate decides, the text keeps no line break.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string part =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // The end is measured again for each part, since the delegate may have refused the part
        // before. "ab\ncd" appends "ab", runs the return, then appends "cd", giving "abcd".
        if (!part.empty()) replaceRange({utf16Length(text_), 0}, part);
        if (nl == std::string::npos) break;
        bool ret = true;
        if (auto d = delegate_.lock()) ret = d->textFieldShouldReturn(*this);
        if (ret) sendActions(ControlEventEditingDidEndOnExit);
        start = nl + 1;
    }
}

void TextField::deleteBackward() {
    size_t n = lastCharacterUtf16Length(text_);
    if (n == 0) return;
    // For "a😀" the length is 3 and n is 2, so the range is {1, 2} and the emoji goes whole.
    replaceRange({utf16Length(text_) - n, n}, "");
}

void TextField::clear() {
    if (auto d = delegate_.lock())
        if (!d->textFieldShouldClear(*this)) return;
    text_.clear();
    setNeedsDisplay();
    sendActions(ControlEventEditingChanged);
}

void TextField::touchesEnded(const TouchList& touches) {
    Control::touchesEnded(touches);
    if (!isEnabled() || touches.empty()) return;
    Point p = touches[0]->locationInView(this);
    if (!bounds().contains(p)) return;
    bool showClear =
        !text_.empty() && (clearButtonMode == TextFieldViewMode::Always ||
                           (clearButtonMode == TextFieldViewMode::WhileEditing && isEditing()));
    // The rightmost 28 points act as the button: in a field 300 wide, x above 272. Returning here
    // means that clearing doesn't itself begin editing.
    if (showClear && p.x > bounds().width() - 28) {
        clear();
        return;
    }
    becomeFirstResponder();
}

static bool modeShows(TextFieldViewMode m, bool editing) {
    return m == TextFieldViewMode::Always || (m == TextFieldViewMode::WhileEditing && editing) ||
           (m == TextFieldViewMode::UnlessEditing && !editing);
}

void TextField::layoutSubviews() {
    Rect b = bounds();
    if (leftView) {
        // Attached on first layout, then only moved and hidden. A view 20 high in a field 30 high
        // gets y = 5.
        if (!leftView->superviewPtr()) addSubview(leftView);
        Size s = leftView->frame().size;
        leftView->setFrame({0, (b.height() - s.height) / 2, s.width, s.height});
        leftView->setHidden(!modeShows(leftViewMode, isEditing()));
    }
    if (rightView) {
        if (!rightView->superviewPtr()) addSubview(rightView);
        Size s = rightView->frame().size;
        rightView->setFrame({b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height});
        rightView->setHidden(!modeShows(rightViewMode, isEditing()));
    }
}

// A visible side view replaces the 7-point border margin rather than adding to it. With a bordered
// field 300 wide, a left view of 40 and the clear button showing, l = 40, r = 28 and the width is
// 232.
Rect TextField::textRect() const {
    Rect b = bounds();
    double l = borderStyle == TextBorderStyle::None ? 0 : 7;
    double r = l;
    if (leftView && modeShows(leftViewMode, isEditing())) l = leftView->frame().width();
    if (rightView && modeShows(rightViewMode, isEditing())) r = rightView->frame().width();
    // The clear button takes its room only while it shows (text typed): the placeholder of an
    // empty field has the whole width.
    const bool clearShown =
        !text_.empty() && (clearButtonMode == TextFieldViewMode::Always ||
                           (clearButtonMode == TextFieldViewMode::WhileEditing && isEditing()));
    if (clearShown) r = std::max(r, 28.0);
    return {l, 0, std::max(0.0, b.width() - l - r), b.height()};
}

Rect TextField::lineRect() const {
    // A caret-width in from each side, so that the caret standing before or after the text
    // (or the placeholder) never covers a glyph of it.
    const Rect r = textRect();
    const double lh = font.lineHeight();
    // Halving caps the inset in a very narrow field, so the width never drops below zero: a room
    // of 3 gives 1.5 a side.
    const double inset = std::min(kCaretWidth, r.width() / 2);
    return {r.x() + inset, r.y() + (r.height() - lh) / 2, r.width() - 2 * inset, lh + 1};
}

std::string TextField::displayText() const {
    if (text_.empty()) return placeholder_;
    if (secureTextEntry) {
        std::string dots;
        // One bullet per UTF-16 unit, so an emoji outside the basic plane shows as two.
        for (size_t i = 0; i < utf16Length(text_); ++i) dots += "\u2022";
        return dots;
    }
    return text_;
}

void TextField::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    if (borderStyle == TextBorderStyle::RoundedRect) {
        g.setFillColor(Color::white());
        g.beginPath();
        // The half-point inset keeps the one-point stroke, centred on its path, inside the bounds.
        g.addRoundedRect(b.inset(0.5, 0.5), 5);
        g.fillPath();
        g.setStrokeColor(Color::white(0.8));
        g.setLineWidth(1);
        g.beginPath();
        g.addRoundedRect(b.inset(0.5, 0.5), 5);
        g.strokePath();
    } else if (borderStyle != TextBorderStyle::None) {
        g.setStrokeColor(Color::darkGray());
        g.setLineWidth(1);
        g.strokeRect(b.inset(0.5, 0.5));
    }
    const Rect r = textRect();
    const double lh = font.lineHeight();
    const Rect line = lineRect();
    // displayText would return the placeholder for an empty field; here empty must stay empty to
    // pick the colour and the caret place.
    const std::string shown = text_.empty() ? std::string() : displayText();
    if (shown.empty()) {
        if (!placeholder_.empty())
            g.drawText(placeholder_, line, font, placeholderColor, textAlignment,
                       LineBreakMode::TruncateTail, 1);
    } else {
        // Cutting the head keeps the end of a long text visible, where the caret stands.
        g.drawText(shown, line, font, textColor, textAlignment, LineBreakMode::TruncateHead, 1);
    }
    if (isEditing()) {
        const double w = std::min(line.width(), g.measureText(shown, font).width);
        const double pw = placeholder_.empty()
                              ? 0
                              : std::min(line.width(), g.measureText(placeholder_, font).width);
        // After the typed text; in an empty field where typed text starts, standing beside the
        // placeholder rather than on it (before a centred one, which grows from its middle).
        double x = 0;
        switch (textAlignment) {
            case TextAlignment::Right:
                x = line.maxX();
                break;
            case TextAlignment::Center:
                x = shown.empty() ? line.midX() - pw / 2 - kCaretWidth : line.midX() + w / 2;
                break;
            default:
                x = shown.empty() ? line.x() - kCaretWidth : line.x() + w;
                break;
        }
        // In a room 300 wide from x = 0, the line runs from 2 to 298: the caret stands at 0 in an
        // empty left-aligned field and at 298 when right-aligned. The inner max keeps the upper
        // bound from falling below the lower, which std::clamp requires.
        x = std::clamp(x, r.x(), std::max(r.x(), r.maxX() - kCaretWidth));
        g.fillRect({x, line.y(), kCaretWidth, lh}, Color::rgb(0, 122, 255));
    }
}

void TextField::didMoveToWindow() {
    if (!window() && isFirstResponder()) resignFirstResponder();
}

}  // namespace platform
