/*
 * Checks only that some text stands before the first colon, logs that scheme without the rest of
 * the address, and passes the whole address on.
 */
#include "platform/kits/SystemURLOpener.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

namespace platform {

bool SystemURLOpener::openURL(const std::string& url) {
    const auto colon = url.find(':');
    if (url.empty() || colon == std::string::npos || colon == 0) {
        log("system opener: not an address");
        return false;
    }
    log("system opener: " + url.substr(0, colon) + " address handed to the system");
    return Application::shared().openExternalURL(url);
}

}  // namespace platform
