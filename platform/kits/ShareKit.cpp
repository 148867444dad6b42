/*
 * Keeps registrations, connector names and share requests in one process-wide state, and copies
 * shared text to the clipboard when SDL video is running. Weibo events go to a delegate held
 * weakly, so they are dropped once it has gone.
 */
#include "platform/kits/ShareKit.h"

#include <SDL2/SDL.h>

#include "platform/foundation/Log.h"

namespace platform {
namespace {

struct State {
    bool registered = false;
    std::vector<std::string> connectors;
    std::vector<ShareKit::Request> requests;
    std::weak_ptr<WeiboDelegate> weiboDelegate;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void ShareKit::registerApp(const std::string& appKey) {
    // An empty key also undoes an earlier registration.
    state().registered = !appKey.empty();
    log("share: kit registered");
}

void ShareKit::connectSinaWeibo(const std::string&, const std::string&,
                                const std::string& redirectUri) {
    state().connectors.push_back("weibo");
    log("share: microblog connector, redirect " + redirectUri);
}

void ShareKit::connectWeChat(const std::string&) {
    state().connectors.push_back("wechat");
    log("share: messaging-app connector");
}

// Returns a copy in order of connection; a connector connected twice is listed twice.
std::vector<std::string> ShareKit::connectors() {
    return state().connectors;
}

bool ShareKit::registered() {
    return state().registered;
}

void ShareKit::share(const Request& request) {
    // Recorded before the clipboard is tried, so a refusal there is only logged and the request
    // stays listed.
    state().requests.push_back(request);
    log("share: to " + request.platform + " \"" + request.title + "\"");
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        std::string text = request.text;
        // The space goes in only between two parts: "hi" and "u" give "hi u", while an empty text
        // gives just "u".
        if (!request.url.empty()) text += (text.empty() ? "" : " ") + request.url;
        if (SDL_SetClipboardText(text.c_str()) != 0)
            log(std::string("share: clipboard refused: ") + SDL_GetError());
    }
}

const std::vector<ShareKit::Request>& ShareKit::shared() {
    return state().requests;
}

void ShareKit::setWeiboDelegate(std::weak_ptr<WeiboDelegate> delegate) {
    state().weiboDelegate = std::move(delegate);
}

void ShareKit::deliverWeiboRequest() {
    if (auto d = state().weiboDelegate.lock()) d->didReceiveWeiboRequest();
}

void ShareKit::deliverWeiboResponse(int statusCode) {
    if (auto d = state().weiboDelegate.lock()) d->didReceiveWeiboResponse(statusCode);
}

void ShareKit::resetForTesting() {
    state() = State();
}

}  // namespace platform
