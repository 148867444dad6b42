/*
 * Shows a modal box with a title, a message, optional text fields and buttons over the key window.
 * show builds the box from the current state, covers the window and registers the alert in a
 * shared list; layoutSubviews then centres the box. A tapped button goes through click to the
 * delegate, onClick and the dismissal, which takes the alert off the window and the list. Style,
 * texts and buttons need to be set before show, since build reads them there.
 */
#include "platform/ui/AlertView.h"

#include "platform/render/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// Weak references, so the list does not keep an alert alive; its readers have to lock each entry
// and skip the expired ones.
std::vector<std::weak_ptr<AlertView>>& shown() {
    static std::vector<std::weak_ptr<AlertView>> s;
    return s;
}
constexpr double kBoxWidth = 270;
}  // namespace

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // Cancel takes index 0 here, so the other buttons start at 1; without a cancel title they
    // start at 0 and cancelIndex_ keeps its initial value.
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
    setBackgroundColor(Color::black().withAlpha(0.4));
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return int(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int i) const {
    return i >= 0 && size_t(i) < buttons_.size() ? buttons_[size_t(i)] : std::string();
}

// Creates the fields the style calls for on first request, so a caller can fill or configure them
// before show and build then places the same objects.
std::shared_ptr<TextField> AlertView::textFieldAtIndex(int i) {
    int n = alertViewStyle == AlertViewStyle::Default                 ? 0
            : alertViewStyle == AlertViewStyle::LoginAndPasswordInput ? 2
                                                                      : 1;
    while (int(fields_.size()) < n) {
        auto f = std::make_shared<TextField>(Rect{0, 0, kBoxWidth - 30, 26});
        f->borderStyle = TextBorderStyle::RoundedRect;
        f->font = Font::system(14);
        // fields_.size() is the index of the field being made, so 1 means the second field of the
        // login style, the password.
        bool secure =
            alertViewStyle == AlertViewStyle::SecureTextInput ||
            (alertViewStyle == AlertViewStyle::LoginAndPasswordInput && fields_.size() == 1);
        f->secureTextEntry = secure;
        fields_.push_back(f);
    }
    return i >= 0 && i < n ? fields_[size_t(i)] : nullptr;
}

void AlertView::build() {
    removeAllSubviews();
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::white(0.97));
    box_->setCornerRadius(7);
    box_->setClipsToBounds(true);
    addSubview(box_);
    double w = kBoxWidth, y = 18;
    if (!title_.empty()) {
        auto t = std::make_shared<Label>();
        t->setText(title_);
        t->setFont(Font::boldSystem(17));
        t->setTextAlignment(TextAlignment::Center);
        t->setNumberOfLines(0);
        // The label wraps at the box width less 15 points on each side, 240, so the height has to
        // be measured at that same width.
        double h = TextMeasure::size(title_, t->font(), {w - 30, kUnbounded}).height;
        t->setFrame({15, y, w - 30, h});
        box_->addSubview(t);
        y += h + 4;
    }
    if (!message_.empty()) {
        auto m = std::make_shared<Label>();
        m->setText(message_);
        m->setFont(Font::system(13));
        m->setTextAlignment(TextAlignment::Center);
        m->setNumberOfLines(0);
        double h = TextMeasure::size(message_, m->font(), {w - 30, kUnbounded}).height;
        m->setFrame({15, y, w - 30, h});
        box_->addSubview(m);
        y += h;
    }
    // Called for its side effect: it makes sure the fields exist before the loop places them.
    textFieldAtIndex(0);
    for (auto& f : fields_) {
        y += 8;
        f->setFrame({15, y, w - 30, 26});
        box_->addSubview(f);
        y += 26;
    }
    y += 18;
    auto addButton = [&](int index, const Rect& r) {
        auto b = std::make_shared<Button>(r);
        b->setTitle(buttons_[size_t(index)]);
        b->setTitleColor(Color::rgb(0, 122, 255));
        b->titleLabel().setFont(index == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
        b->setTag(index);
        // The box holding the button belongs to this alert, so a shared pointer in the action
        // would form a cycle.
        AlertView* self = this;
        b->addAction(ControlEventTouchUpInside, [self, index](Control&) { self->click(index); });
        auto line = std::make_shared<View>(Rect{r.x(), r.y(), r.width(), 0.5});
        line->setBackgroundColor(Color::white(0.8));
        box_->addSubview(b);
        // Added after the button so that the hairline is drawn over its top edge.
        box_->addSubview(line);
    };
    // Exactly two buttons share one row in index order, so a cancel button from the constructor
    // stands on the left.
    if (buttons_.size() == 2) {
        addButton(0, {0, y, w / 2, 44});
        addButton(1, {w / 2, y, w / 2, 44});
        y += 44;
    } else {
        // Stacked: the others first, the cancel button last.
        for (int i = 0; i < int(buttons_.size()); ++i) {
            if (i == cancelIndex_) continue;
            addButton(i, {0, y, w, 44});
            y += 44;
        }
        if (cancelIndex_ >= 0) {
            addButton(cancelIndex_, {0, y, w, 44});
            y += 44;
        }
    }
    // Only the size matters here; layoutSubviews sets the position. A single field without title
    // or message, above one row of buttons, gives 18 + 8 + 26 + 18 + 44 = 114.
    box_->setFrame({0, 0, w, y});
    setNeedsLayout();
}

void AlertView::layoutSubviews() {
    // Layout may come before the first build, when there is no box yet.
    if (!box_) return;
    Rect b = bounds();
    Rect f = box_->frame();
    // With fields the box is centred in the height less 216 points. In a window 568 high, a box of
    // 114 gets its top at (568 - 216 - 114) / 2 = 119; without fields the same height would give
    // 227.
    double kb = fields_.empty() ? 0 : 216;
    box_->setFrame(
        {(b.width() - f.width()) / 2, (b.height() - kb - f.height()) / 2, f.width(), f.height()});
}

void AlertView::show() {
    auto w = Window::keyWindow();
    if (!w) return;
    build();
    setFrame(w->bounds());
    w->addSubview(sharedView());
    shown().push_back(selfAs<AlertView>());
    // Comes last, when the field is already in the window through the alert, so that it can take
    // the focus.
    if (!fields_.empty()) fields_[0]->becomeFirstResponder();
}

void AlertView::click(int index) {
    auto keep = selfAs<AlertView>();
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
    if (onClick) onClick(index);
    // Runs after both callbacks. If one of them has already dismissed the alert, the window check
    // there ends this call and the delegate gets no second round of notices.
    dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    // Removal may release the last other owner, yet the list and the delegate still use this
    // object afterwards.
    auto keep = selfAs<AlertView>();
    if (!window()) return;
    if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
    // Ends editing while the fields are still in the window, so the focus does not stay with a
    // field of a removed alert.
    endEditing(true);
    removeFromSuperview();
    auto& s = shown();
    // Drops this alert and, on the same pass, entries whose alert no longer exists.
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](auto& w) {
                               auto a = w.lock();
                               return !a || a.get() == this;
                           }),
            s.end());
    if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    std::vector<std::shared_ptr<AlertView>> out;
    // Gives the alerts in the order they were shown, leaving out those that are alive but no
    // longer in a window, such as one removed without a dismissal.
    for (auto& w : shown())
        if (auto a = w.lock())
            if (a->window()) out.push_back(a);
    return out;
}

}  // namespace platform
