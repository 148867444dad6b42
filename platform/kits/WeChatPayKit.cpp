#include "platform/kits/WeChatPayKit.h"

namespace platform {

namespace {

struct WeChatPayState {
    std::vector<PayReq> sent;
    std::function<void(int)> handler;
};

WeChatPayState& weChatPayState() {
    static WeChatPayState state;
    return state;
}

}  // namespace

bool WeChatPayKit::sendReq(const PayReq& request) {
    weChatPayState().sent.push_back(request);
    return true;
}

void WeChatPayKit::setResponseHandler(std::function<void(int)> handler) {
    weChatPayState().handler = std::move(handler);
}

const std::vector<PayReq>& WeChatPayKit::sentRequests() {
    return weChatPayState().sent;
}

void WeChatPayKit::deliverResponse(int errCode) {
    if (auto handler = weChatPayState().handler) handler(errCode);
}

void WeChatPayKit::resetForTesting() {
    weChatPayState() = WeChatPayState();
}

}  // namespace platform
