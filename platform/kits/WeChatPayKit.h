// WeChatPayKit: the stand-in of the messaging app's pay kit. Sending a pay request records it
// (nothing is logged). With a key window it then shows the messaging app's pay screen
// (PaymentSheet) for the prepay order: paying sends the pay server's notice of the paid order
// to the notify address (FL_WXPAY_NOTIFY_URL unless set), and either answer goes back with
// the pay response (error code 0: paid, -1: failed, -2: cancelled) to the handler the
// application set and reopens the application with "<app id>://pay/?ret=<code>", as the
// messaging app does. A test may deliver a response itself. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PaymentSheet;

struct PayReq {
    std::string openID;  // the app id
    std::string partnerId;
    std::string prepayId;
    std::string nonceStr;
    uint32_t timeStamp = 0;
    std::string package;
    std::string sign;
};

class WeChatPayKit {
  public:
    // Records the request; true (the stand-in accepts every request).
    static bool sendReq(const PayReq& request);
    static void setResponseHandler(std::function<void(int errCode)> handler);
    // Where the pay server reports a paid prepay order (the merchant's notify address).
    static void setNotifyURL(std::string url);
    static std::string notifyURL();
    // The pay screen while it is shown.
    static std::shared_ptr<PaymentSheet> sheet();

    // Tests.
    static const std::vector<PayReq>& sentRequests();
    static void deliverResponse(int errCode);
    static void resetForTesting();
};

}  // namespace platform
