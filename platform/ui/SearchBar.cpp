/*
 * Builds a search bar from an inner text field and a cancel button, and turns their events into
 * SearchBarDelegate calls. Focus and text calls go straight to the field, which holds the text.
 * The field reports editing through the Adapter and text changes through an action; both look up
 * the delegate at each event, so it can be replaced or disappear at any time. Layout shares the
 * width between the field and the button while the button is shown.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace platform {

// Passes the inner field's delegate calls on as search bar calls.
struct SearchBar::Adapter : TextFieldDelegate {
    // Back pointer that owns nothing: the bar's constructor sets it and the bar's destructor
    // clears it.
    SearchBar* bar = nullptr;
    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = bar->delegate();
        // With no delegate, editing is allowed; otherwise the delegate decides.
        return !d || d->searchBarShouldBeginEditing(*bar);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = bar->delegate()) d->searchBarTextDidBeginEditing(*bar);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar->delegate()) d->searchBarTextDidEndEditing(*bar);
    }
    bool shouldChangeCharactersInRange(TextField&, TextRange r, const std::string& s) override {
        auto d = bar->delegate();
        return !d || d->shouldChangeTextInRange(*bar, r, s);
    }
    // Reports the return key as a search and returns false whether or not a delegate is set.
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar->delegate()) d->searchBarSearchButtonClicked(*bar);
        return false;
    }
};

SearchBar::SearchBar() : SearchBar(Rect{0, 0, 320, 44}) {}

SearchBar::SearchBar(const Rect& frame) : View(frame) {
    setBackgroundColor(barTintColor);
    adapter_ = std::make_shared<Adapter>();
    adapter_->bar = this;
    field_ = std::make_shared<TextField>();
    field_->borderStyle = TextBorderStyle::RoundedRect;
    field_->font = Font::system(14);
    field_->returnKeyType = ReturnKeyType::Search;
    field_->clearButtonMode = TextFieldViewMode::WhileEditing;
    field_->setDelegate(adapter_);
    SearchBar* self = this;
    // Captures a raw pointer because the bar owns the field; a shared pointer here would let the
    // bar keep itself alive.
    field_->addAction(ControlEventEditingChanged, [self](Control&) {
        if (auto d = self->delegate()) d->searchBarTextDidChange(*self, self->text());
    });
    addSubview(field_);
    // The button is created now but not added as a subview; setShowsCancelButton does that.
    cancel_ = std::make_shared<Button>();
    cancel_->setTitle("取消");
    cancel_->setTitleColor(Color::rgb(0, 122, 255));
    cancel_->addAction(ControlEventTouchUpInside, [self](Control&) {
        if (auto d = self->delegate()) d->searchBarCancelButtonClicked(*self);
    });
}

SearchBar::~SearchBar() {
    if (adapter_) adapter_->bar = nullptr;
}

std::string SearchBar::text() const {
    return field_->text();
}
void SearchBar::setText(const std::string& t) {
    field_->setText(t);
}
void SearchBar::setPlaceholder(const std::string& p) {
    field_->setPlaceholder(p);
}
void SearchBar::setKeyboardType(KeyboardType k) {
    field_->keyboardType = k;
}

void SearchBar::setShowsCancelButton(bool s, bool) {
    showsCancel_ = s;
    // The superview check keeps a repeated call with true from adding the button twice.
    if (s && !cancel_->superviewPtr()) addSubview(cancel_);
    if (!s) cancel_->removeFromSuperview();
    setNeedsLayout();
    // Asks for the layout at once, so that the field's width matches the button's new state when
    // the call returns.
    layoutIfNeeded();
}

bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}
bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

void SearchBar::layoutSubviews() {
    Rect b = bounds();
    // The 60 points hold a 4 point gap and the button's 56. At width 320 the field spans 8 to 260
    // and the button 264 to 316; without the button the field ends at 312.
    double right = showsCancel_ ? 60 : 8;
    // The width stops at zero when the bar is narrower than its margins.
    field_->setFrame({8, (b.height() - 28) / 2, std::max(0.0, b.width() - 8 - right), 28});
    if (showsCancel_) cancel_->setFrame({b.width() - 56, 0, 52, b.height()});
}

}  // namespace platform
