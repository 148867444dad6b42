// WeChatPayKit: the stand-in of the messaging app's pay kit. Sending a pay request records it
// (nothing is logged); a test delivers the pay response (error code 0: paid) to the handler
// the application set. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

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

    // Tests.
    static const std::vector<PayReq>& sentRequests();
    static void deliverResponse(int errCode);
    static void resetForTesting();
};

}  // namespace platform
