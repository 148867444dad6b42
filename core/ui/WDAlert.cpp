/*
 * Shows modal alerts, timed toasts and a single loading indicator. Toasts are built, shown and
 * scheduled to hide in one call and are not remembered. Indicator calls all end in the overload
 * taking title, message and view, which hides the old indicator, stores the new one in HUD and
 * starts the time limit; overloads with a delay then swap that limit for their own. An indicator's
 * end comes back through hudWasHidden, which takes it off its parent and clears HUD if it is still
 * the current one.
 */
#include "core/ui/WDAlert.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

using namespace platform;

std::shared_ptr<WDAlert> WDAlert::shareAlert() {
    // Must be owned by a shared_ptr: weak_from_this, used for the delegate and the limit, is empty
    // otherwise.
    static std::shared_ptr<WDAlert> instance = std::make_shared<WDAlert>();
    return instance;
}

void WDAlert::alertWithMessage(const std::string& message, const std::string& title) {
    auto alert =
        std::make_shared<AlertView>(title, message, std::weak_ptr<AlertViewDelegate>(), "确定");
    alert->show();
}

void WDAlert::alertWithMessage(const std::string& message) {
    alertWithMessage(message, "提示");
}

void WDAlert::showAlertWithMessage(const std::string& text, double time) {
    showAlertWithMessage(text, time, nullptr);
}

void WDAlert::showAlertWithMessage(const std::string& text, double time,
                                   const std::shared_ptr<View>& superView) {
    std::shared_ptr<View> host = superView;
    if (!host) host = Window::keyWindow();
    // With neither a view nor a key window the message is dropped silently.
    if (!host) return;
    auto hud = std::make_shared<ProgressHUD>(*host);
    host->addSubview(hud);
    hud->labelText = text;
    hud->mode = ProgressHUD::Mode::CustomView;
    // Nothing else refers to a toast: it takes itself away once hidden.
    hud->removeFromSuperViewOnHide = true;
    // It only tells: touches reach the page under it (back works while it stands).
    hud->setUserInteractionEnabled(false);
    // Shown at once, so the text stands fully readable for the whole time asked (after a
    // fade-in, a 0.5 s toast would be fully shown for a fifth of a second); it fades out.
    hud->show(false);
    hud->hide(true, time);
}

void WDAlert::hideTabBar(TabBarController& tabs) {
    View::animate(0.5, [&tabs] {
        for (const auto& v : tabs.view()->subviews()) {
            Rect f = v->frame();
            if (dynamic_cast<TabBar*>(v.get())) {
                // The bar's top moves to 480, the bottom edge of a 480-point screen, while the
                // other subviews grow to that height.
                v->setFrame(Rect(f.x(), 480, f.width(), f.height()));
            } else {
                v->setFrame(Rect(f.x(), f.y(), f.width(), 480));
            }
        }
    });
}

void WDAlert::showTabBar(TabBarController& tabs) {
    View::animate(0.5, [&tabs] {
        for (const auto& v : tabs.view()->subviews()) {
            Rect f = v->frame();
            if (dynamic_cast<TabBar*>(v.get())) {
                // Leaves 480 - 431 = 49 points for the bar, and the other subviews end where it
                // begins.
                v->setFrame(Rect(f.x(), 431, f.width(), f.height()));
            } else {
                v->setFrame(Rect(f.x(), f.y(), f.width(), 431));
            }
        }
    });
}

void WDAlert::showLodingWithTitle(const std::string& title, const std::string& message,
                                  const std::shared_ptr<View>& view) {
    std::shared_ptr<View> host = view;
    if (!host) host = Window::keyWindow();
    // Stopped before anything else, so the old limit is gone even when no host is found and the
    // call returns early.
    limit_.cancel();
    if (HUD) HUD->hide(true);
    if (!host) {
        HUD = nullptr;
        return;
    }
    auto hud = std::make_shared<ProgressHUD>(*host);
    host->addSubview(hud);
    // Stored before startLimit, which takes the indicator to watch from HUD.
    HUD = hud;
    hud->delegate = weak_from_this();
    hud->labelText = title;
    hud->detailsLabelText = message;
    hud->square = true;
    hud->mode = ProgressHUD::Mode::Indeterminate;
    hud->show(true);
    startLimit();
}

void WDAlert::startLimit() {
    // Each start counts from zero: if a second indicator replaces the first after 20 s, the limit
    // falls at 50 s, not 30.
    limit_.cancel();
    std::weak_ptr<WDAlert> weak = weak_from_this();
    // Weak on both sides, so the pending call keeps neither object alive and does nothing if one
    // is gone.
    std::weak_ptr<ProgressHUD> shown = HUD;
    limit_ = RunLoop::main().schedule(secondsF(kLimitSeconds), [weak, shown] {
        auto me = weak.lock();
        auto hud = shown.lock();
        if (me && hud) me->reachLimit(hud);
    });
}

void WDAlert::reachLimit(const std::shared_ptr<ProgressHUD>& hud) {
    // Only the indicator the limit was started for, while nothing is hiding it yet.
    if (HUD != hud || hud->isHiding() || hud->isFinished()) return;
    hud->hide(true);
    // The toast goes to the key window, even when the indicator stood inside another view.
    showAlertWithMessage(kLimitText, kLimitToastSeconds);
}

void WDAlert::showLodingWithTitle(const std::string& title) {
    showLodingWithTitle(title, std::string(), nullptr);
}

void WDAlert::showLodingWithTitle(const std::string& title, const std::shared_ptr<View>& view) {
    showLodingWithTitle(title, std::string(), view);
}

void WDAlert::showLodingWithTitle(const std::string& title, const std::shared_ptr<View>& view,
                                  double delay) {
    showLodingWithTitle(title, std::string(), view);
    // It keeps the time its caller gave it.
    limit_.cancel();
    // HUD is null here when there was no host to show on.
    if (HUD) HUD->hide(true, delay);
}

void WDAlert::showLodingWithTitle(const std::string& title, const std::string& message) {
    showLodingWithTitle(title, message, nullptr);
}

void WDAlert::showLodingWithTitle(const std::string& title, double delay) {
    showLodingWithTitle(title, std::string(), nullptr);
    limit_.cancel();
    if (HUD) HUD->hide(true, delay);
}

void WDAlert::hiddenHUD() {
    limit_.cancel();
    // HUD stays set here; hudWasHidden clears it once the indicator reports that it is hidden.
    if (HUD) HUD->hide(true);
}

void WDAlert::hudWasHidden(ProgressHUD& hud) {
    hud.removeFromSuperview();
    // A replaced indicator may finish after its successor is stored; it must then clear neither
    // the new HUD nor the new limit.
    if (HUD.get() == &hud) {
        HUD = nullptr;
        limit_.cancel();
    }
}
