// PaymentServiceKit: the stand-in of the payment service's app-to-app kit. Paying records
// the signed order string and the return scheme (nothing is logged: the string carries a
// signature) and keeps the completion; a test delivers the result dictionary that the
// payment app would report, or the result address with which it reopens the application.
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class PaymentServiceKit {
  public:
    using Completion = std::function<void(const Dict& result)>;
    struct Payment {
        std::string orderString;
        std::string scheme;
    };

    static void payOrder(const std::string& orderString, const std::string& scheme,
                         Completion completion);
    // The address with which the payment app reopened the application: its result
    // ("resultStatus" and the address's query) goes to the completion.
    static void processOrderWithPaymentResult(const std::string& url, Completion completion);

    // Tests.
    static const std::vector<Payment>& payments();
    // Calls the last payment's completion with the result.
    static void deliverResult(const Dict& result);
    static void resetForTesting();
};

}  // namespace platform
