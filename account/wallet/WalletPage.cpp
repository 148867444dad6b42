/*
 * Reads the user's id from the settings, turns reply values into text, and styles or closes a page
 * through its navigation controller. Without such a controller styleBar still adds the back
 * button, while leave does nothing.
 */
#include "account/wallet/WalletPage.h"

#include <cstdio>

#include "core/ui/BackButton.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace WalletPage {

std::string userId() {
    return platform::UserDefaults::standardUserDefaults().stringForKey("UserId");
}

std::string shownText(const platform::Value& value) {
    if (value.isString()) return value.string();
    // Taken before the general number case, whose 15 digits would turn 1234567890123456 into
    // 1.23456789012346e+15.
    if (value.isInteger()) return std::to_string(value.integerValue());
    if (value.isNumber()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", value.doubleValue());
        return buffer;
    }
    return {};
}

void styleBar(platform::ViewController& page, std::function<void()> backAction) {
    if (auto nav = page.navigationController()) {
        nav->navigationBar().setBackgroundImage("top_bg");
        nav->navigationBar().setTitleTextColor(platform::Color::white());
    }
    addBackButton(page, std::move(backAction));
}

void leave(platform::ViewController& page) {
    auto nav = page.navigationController();
    if (!nav) return;
    // A page on top of others is popped; a lone page, or one not on top, has its container
    // dismissed if that was presented.
    if (nav->topViewController().get() == &page && nav->viewControllers().size() > 1)
        nav->popViewController(true);
    else if (nav->presentingViewController())
        nav->dismissViewController(true);
}

}  // namespace WalletPage
