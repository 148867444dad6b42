// WDAlert: the one place through which every subsystem tells the user something — a modal
// alert with one button "确定", timed toasts (text boxes that go away by themselves) and the
// loading indicator (a spinner with a title that stays until hidden; at most one at a time,
// the latest). Toasts and the loading indicator live independently: hiddenHUD never removes
// a toast. No indicator holds the screen for ever: one that nothing has hidden within
// kLimitSeconds hides itself and says so with the toast kLimitText, unless it was shown with
// a delay of its own. The shared instance is created on first use and lives for the process.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/ProgressHUD.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
class TabBarController;
class View;
}  // namespace platform

class WDAlert : public ProgressHUDDelegate, public std::enable_shared_from_this<WDAlert> {
  public:
    // An indicator that nothing has hidden this long after it was shown hides itself (a
    // request it waits for was lost) and shows kLimitText for kLimitToastSeconds.
    static constexpr double kLimitSeconds = 30;
    static constexpr const char* kLimitText = "数据请求超时";
    static constexpr double kLimitToastSeconds = 3;

    static std::shared_ptr<WDAlert> shareAlert();

    // A modal alert with the title, the message and one button "确定"; no delegate.
    static void alertWithMessage(const std::string& message, const std::string& title);
    // The same titled "提示".
    static void alertWithMessage(const std::string& message);
    // A toast on the key window (or inside superView): shown at once, fully for `time`
    // seconds, then it fades out.
    static void showAlertWithMessage(const std::string& text, double time);
    static void showAlertWithMessage(const std::string& text, double time,
                                     const std::shared_ptr<platform::View>& superView);
    // Old tab-bar helpers for a 480-point screen; nothing calls them.
    static void hideTabBar(platform::TabBarController& tabs);
    static void showTabBar(platform::TabBarController& tabs);

    // The loading indicator over the view (the key window when none), with a details line
    // unless the message is empty. An indicator already shown is hidden first. It stays until
    // hiddenHUD, at most kLimitSeconds.
    void showLodingWithTitle(const std::string& title, const std::string& message,
                             const std::shared_ptr<platform::View>& view);
    void showLodingWithTitle(const std::string& title);
    void showLodingWithTitle(const std::string& title, const std::shared_ptr<platform::View>& view);
    // ... and the current indicator hides itself after `delay` seconds (no limit of
    // kLimitSeconds then, and no toast).
    void showLodingWithTitle(const std::string& title, const std::shared_ptr<platform::View>& view,
                             double delay);
    void showLodingWithTitle(const std::string& title, const std::string& message);
    void showLodingWithTitle(const std::string& title, double delay);
    // Hides the current loading indicator, animated; nothing when there is none.
    void hiddenHUD();
    void hudWasHidden(ProgressHUD& hud) override;

    // The current loading indicator, or null.
    std::shared_ptr<ProgressHUD> HUD;

  private:
    // The time limit of the current indicator: started when one is shown, ended when it
    // hides or is given a delay of its own.
    void startLimit();
    void reachLimit(const std::shared_ptr<ProgressHUD>& hud);
    platform::ScheduledCall limit_;
};
