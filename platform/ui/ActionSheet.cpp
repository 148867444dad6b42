/*
 * Lays out a bottom sheet of buttons and reports the one chosen, and turns an AlertController's
 * actions into such a sheet or an alert. A button's position in buttons_ is its identity: it
 * becomes the tag, the argument of the callbacks and the index compared with the cancel and
 * destructive ones. showInView builds the panel from the current state, and a tap then runs
 * through click to the delegate, onClick and the dismissal.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    if (!destructiveButtonTitle.empty()) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = int(buttons_.size());
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    setBackgroundColor(Color::black().withAlpha(0.4));
}

// A button added after construction gets an index above that of the constructor's cancel button,
// which is still drawn last because showInView places it by cancelIndex_.
int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return int(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int i) const {
    return i >= 0 && size_t(i) < buttons_.size() ? buttons_[size_t(i)] : std::string();
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    Window* w = view ? view->window() : nullptr;
    // A null view, or one that is in no window, falls back to the key window; without that either,
    // nothing is shown.
    auto win = w ? w->selfAs<Window>() : Window::keyWindow();
    if (!win) return;
    Rect b = win->bounds();
    setFrame(b);
    // The panel is rebuilt at each showing, so a second call picks up buttons added since and does
    // not stack panels.
    removeAllSubviews();
    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(Color::white(0.95));
    double y = 0;
    if (!title_.empty()) {
        size_t breaks = 0;
        for (char c : title_) breaks += c == '\n';
        // Two line breaks make three lines, 18 * 3 = 54 points; one break gives 36, which is
        // raised to the minimum of 44.
        const double height = breaks == 0 ? 44 : std::max(44.0, 18.0 * double(breaks + 1));
        auto t = std::make_shared<Label>(Rect{10, 0, b.width() - 20, height});
        t->setText(title_);
        t->setFont(Font::system(13));
        t->setTextColor(Color::gray());
        t->setTextAlignment(TextAlignment::Center);
        panel_->addSubview(t);
        y = height;
    }
    auto add = [&](int i) {
        auto btn = std::make_shared<Button>(Rect{0, y, b.width(), 44});
        btn->setTitle(buttons_[size_t(i)]);
        btn->setTitleColor(i == destructiveIndex_ ? Color::red() : Color::rgb(0, 122, 255));
        btn->titleLabel().setFont(i == cancelIndex_ ? Font::boldSystem(19) : Font::system(19));
        btn->setBackgroundColor(Color::white());
        btn->setTag(i);
        ActionSheet* self = this;
        // The sheet owns the panel that holds this button, so a shared pointer captured here would
        // form a cycle and keep the sheet alive.
        btn->addAction(ControlEventTouchUpInside, [self, i](Control&) { self->click(i); });
        panel_->addSubview(btn);
        // Half a point more than the button's height, which leaves the panel's background showing
        // as a separator.
        y += 44.5;
    };
    for (int i = 0; i < int(buttons_.size()); ++i)
        if (i != cancelIndex_) add(i);
    if (cancelIndex_ >= 0) {
        y += 6;
        add(cancelIndex_);
    }
    // By now y is the height of the whole content, so the panel ends at the window's bottom edge.
    // Two buttons and a cancel button without a title give 89 + 6 + 44.5 = 139.5, a top of 428.5
    // in a window 568 high.
    panel_->setFrame({0, b.height() - y, b.width(), y});
    // Added after the title and buttons so that they lie in front of them.
    for (const auto& v : panelViews_) panel_->addSubview(v);
    addSubview(panel_);
    win->addSubview(sharedView());
}

void ActionSheet::touchesEnded(const TouchList& touches) {
    // A tap on the dimmed part counts as the cancel button.
    if (touches.empty() || !panel_) return;
    // Without a cancel button a tap outside the panel does nothing and the sheet stays.
    if (!panel_->frame().contains(touches[0]->locationInView(this)) && cancelIndex_ >= 0)
        click(cancelIndex_);
}

void ActionSheet::click(int index) {
    // The callbacks may drop the last other reference to the sheet; this one keeps it alive until
    // the method ends.
    auto keep = selfAs<ActionSheet>();
    if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
    if (onClick) onClick(index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    auto keep = selfAs<ActionSheet>();
    // Makes a repeated dismissal harmless: if a click callback has already dismissed the sheet,
    // the call from click ends here and the delegate hears of the dismissal once.
    if (!window()) return;
    removeFromSuperview();
    if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

void AlertController::present(ViewController* from) {
    // The handlers are copied into the closure because the controller may be gone by the time a
    // button is tapped.
    std::vector<AlertAction> actions = actions_;
    auto run = [actions](int index) {
        if (index >= 0 && size_t(index) < actions.size() && actions[size_t(index)].handler)
            actions[size_t(index)].handler();
    };
    if (style_ == AlertControllerStyle::Alert) {
        // Button indexes follow the actions' order.
        auto a =
            std::make_shared<AlertView>(title_, message_, std::weak_ptr<AlertViewDelegate>(), "");
        for (auto& act : actions_) a->addButtonWithTitle(act.title);
        a->onClick = run;
        a->show();
        return;
    }
    // A sheet has a single line of heading, so the message shows only when the title is empty.
    std::string text = title_.empty() ? message_ : title_;
    auto s = std::make_shared<ActionSheet>(text, std::weak_ptr<ActionSheetDelegate>(), "", "");
    // Every action is added in list order, the cancel one included, so a button's index is also
    // its action's index in run; only the drawing moves cancel to the end.
    for (size_t i = 0; i < actions_.size(); ++i) {
        s->addButtonWithTitle(actions_[i].title);
        if (actions_[i].style == AlertActionStyle::Cancel) s->setCancelButtonIndex(int(i));
    }
    s->onClick = run;
    for (const auto& v : views_) s->addPanelSubview(v);
    std::shared_ptr<View> host = from ? from->view() : nullptr;
    s->showInView(host);
}

}  // namespace platform
