// PushNotifications: the stand-in of the remote-notification service. Registration reads
// the device token from the data directory's configuration (<data>/push-token: the token
// as hexadecimal text on one line) and hands it to the application on the next turn of the
// main loop. Payloads reach the app through deliver(), with the application state in which
// they arrive: a test calls it, and while the shell runs, JSON files dropped into
// <data>/push-inbox/ are delivered as tapped notifications (one check a second).
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"

namespace platform {

class PushNotifications {
  public:
    // The token configured for this data directory, none when there is no readable one.
    static std::optional<Bytes> configuredToken();
    // The token's textual description on the phone platform: "<" hex groups of 8 digits
    // separated by spaces ">".
    static std::string tokenDescription(const Bytes& token);

    // Asks for a token: when one is configured it is delivered on the next loop turn.
    static void registerForRemoteNotifications();

    // Delivers a payload to the app as it arrives in `state`: Active (the app is in front),
    // Inactive (the user tapped the notification; the app returns to Active afterwards) or
    // Background (it stays there).
    static void deliver(const Dict& payload, Application::State state);

    // Watches <data>/push-inbox/ once a second; each *.json file is delivered as tapped and
    // removed. The watch lasts as long as the caller keeps the returned timer.
    [[nodiscard]] static std::shared_ptr<Timer> watchInbox();
    // One look at the inbox now; the number of payloads delivered.
    static int checkInbox();
};

}  // namespace platform
