/*
 * Turns a pay request into a payment sheet and the sheet's outcome into a response code. One
 * process-wide state holds the sent requests, the handler, the notify address and the open sheet,
 * so at most one sheet is tracked at a time. The outcome goes first to the handler and then back
 * to the application as an address to open.
 */
#include "platform/kits/WeChatPayKit.h"

#include "BuildSettings.h"
#include "platform/kits/PaymentSheet.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

struct WeChatPayState {
    std::vector<PayReq> sent;
    std::function<void(int)> handler;
    std::string notifyURL = FL_WXPAY_NOTIFY_URL;
    std::shared_ptr<PaymentSheet> sheet;
};

WeChatPayState& weChatPayState() {
    static WeChatPayState state;
    return state;
}

void closeSheet() {
    // The state's pointer is emptied before the sheet is removed; with no sheet open nothing
    // happens.
    if (auto sheet = std::move(weChatPayState().sheet)) sheet->removeFromSuperview();
}

int errCodeOf(PaymentOutcome outcome) {
    switch (outcome) {
        case PaymentOutcome::Paid:
            return 0;
        case PaymentOutcome::Failed:
            return -1;
        case PaymentOutcome::Cancelled:
            break;
    }
    // Cancelled ends here, as would a value outside the enumeration.
    return -2;
}

}  // namespace

bool WeChatPayKit::sendReq(const PayReq& request) {
    auto& s = weChatPayState();
    s.sent.push_back(request);
    closeSheet();
    PaymentSheetContent content;
    content.service = "微信支付";
    content.color = Color::rgb(9, 187, 7);
    content.lines = {{"收款方", request.partnerId}, {"订单", request.prepayId}};
    content.payTitle = "确认支付";
    content.notifyURL = s.notifyURL;
    content.notice = {{"prepay_id", request.prepayId},
                      {"appid", request.openID},
                      {"mch_id", request.partnerId},
                      {"result_code", "SUCCESS"}};
    content.noticeAccepted = "SUCCESS";
    // Copied because the callback runs after sendReq has returned, when the request may be gone.
    const std::string appId = request.openID;
    s.sheet = PaymentSheet::show(std::move(content), [appId](PaymentOutcome outcome) {
        weChatPayState().sheet.reset();
        // The handler hears the code before the application is reopened; a cancelled payment gives
        // -2 and an address ending in "ret=-2".
        const int code = errCodeOf(outcome);
        deliverResponse(code);
        Application::shared().openURL(appId + "://pay/?ret=" + std::to_string(code),
                                      "com.tencent.xin");
    });
    return true;
}

void WeChatPayKit::setResponseHandler(std::function<void(int)> handler) {
    weChatPayState().handler = std::move(handler);
}

void WeChatPayKit::setNotifyURL(std::string url) {
    weChatPayState().notifyURL = std::move(url);
}

std::string WeChatPayKit::notifyURL() {
    return weChatPayState().notifyURL;
}

std::shared_ptr<PaymentSheet> WeChatPayKit::sheet() {
    return weChatPayState().sheet;
}

const std::vector<PayReq>& WeChatPayKit::sentRequests() {
    return weChatPayState().sent;
}

void WeChatPayKit::deliverResponse(int errCode) {
    // Calling a copy lets the handler replace itself or reset the state while it runs. Without a
    // handler the code is dropped.
    if (auto handler = weChatPayState().handler) handler(errCode);
}

void WeChatPayKit::resetForTesting() {
    closeSheet();
    // A fresh state also brings back the build's notify address.
    weChatPayState() = WeChatPayState();
}

}  // namespace platform
