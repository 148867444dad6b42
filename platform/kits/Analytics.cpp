/*
 * Turns each analytics call into a text line that is kept in memory and passed to the log. All
 * calls share one process-wide state, which lasts until resetForTesting replaces it. A
 * configuration request is answered within the call itself, so its handler has to be registered
 * beforehand.
 */
#include "platform/kits/Analytics.h"

#include "platform/foundation/Log.h"

namespace platform {
namespace {

struct State {
    bool logEnabled = false;
    bool started = false;
    std::string version;
    std::function<void(const Dict&)> configHandler;
    std::vector<std::string> lines;
};

State& state() {
    static State s;
    return s;
}

void record(const std::string& line) {
    state().lines.push_back(line);
    log("analytics: " + line);
}

}  // namespace

void Analytics::setLogEnabled(bool enabled) {
    state().logEnabled = enabled;
    record(std::string("log ") + (enabled ? "on" : "off"));
}

void Analytics::setAppVersion(const std::string& version) {
    state().version = version;
    record("version " + version);
}

void Analytics::startWithAppkey(const std::string& appKey, int reportPolicy,
                                const std::string& channelId) {
    // An empty key leaves the kit not started, but the attempt is still recorded.
    state().started = !appKey.empty();
    record("start policy " + std::to_string(reportPolicy) + " channel \"" + channelId + "\"" +
           (appKey.empty() ? " without a key" : ""));
}

void Analytics::updateOnlineConfig() {
    record("online config requested");
    // Without a handler the request is only recorded; a handler set later is not called for it.
    if (state().configHandler) state().configHandler(Dictionary::make());
}

void Analytics::onlineConfigDidFinish(std::function<void(const Dict&)> handler) {
    state().configHandler = std::move(handler);
}

void Analytics::event(const std::string& eventId) {
    record("event " + eventId);
}

bool Analytics::started() {
    return state().started;
}

const std::vector<std::string>& Analytics::recorded() {
    return state().lines;
}

void Analytics::resetForTesting() {
    // Drops the handler too, so nothing captured by one test is called in the next.
    state() = State();
}

}  // namespace platform
