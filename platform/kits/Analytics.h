// Analytics: the stand-in of the analytics kit. It records what the app reports (start, version,
// configuration requests, events) as plain log lines and keeps them for tests. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class Analytics {
  public:
    static void setLogEnabled(bool enabled);
    static void setAppVersion(const std::string& version);
    // Starts the kit with the application key (never logged), a report policy and a channel.
    static void startWithAppkey(const std::string& appKey, int reportPolicy,
                                const std::string& channelId);
    // Asks for the online configuration; the stand-in answers at once with an empty one
    // through the handler given to onlineConfigDidFinish.
    static void updateOnlineConfig();
    static void onlineConfigDidFinish(std::function<void(const Dict& config)> handler);
    static void event(const std::string& eventId);

    static bool started();
    // Everything recorded so far (one line each) and a reset, for tests.
    static const std::vector<std::string>& recorded();
    static void resetForTesting();
};

}  // namespace platform
