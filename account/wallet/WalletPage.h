// WalletPage: small pieces shared by the money pages: the logged-in user's id, a reply
// value as it is shown, the bar of the money pages and leaving a page that may have been
// pushed or presented. Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

namespace WalletPage {

// The settings key "UserId" as text.
std::string userId();
// A text as it stands, a number in its shortest decimal form, "" for anything else.
std::string shownText(const platform::Value& value);
// The bar picture "top_bg" with a white title, and the back button running `backAction`.
void styleBar(platform::ViewController& page, std::function<void()> backAction);
// Pops the page and, when its container was presented, dismisses that too.
void leave(platform::ViewController& page);

}  // namespace WalletPage
