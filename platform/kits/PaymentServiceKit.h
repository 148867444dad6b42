// PaymentServiceKit: the stand-in of the payment service's app-to-app kit. Paying records
// the signed order string and the return scheme (nothing is logged: the string carries a
// signature) and keeps the completion. With a key window it then shows the payment app's
// screen (PaymentSheet) for the order: paying sends the service's notice of the paid order to
// the order's notify address, and either answer reopens the application with the result
// address ("<scheme>://safepay/?resultStatus=9000", 4000 when the notice was refused, 6001
// when cancelled), as the payment app does. A test may also deliver a result dictionary to
// the completion, or a result address. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class PaymentSheet;

class PaymentServiceKit {
  public:
    using Completion = std::function<void(const Dict& result)>;
    struct Payment {
        std::string orderString;
        std::string scheme;
    };

    static void payOrder(const std::string& orderString, const std::string& scheme,
                         Completion completion);
    // The address with which the payment app reopened the application: when it is a payment
    // result ("<scheme>://safepay/..."), its result ("resultStatus" and the address's query)
    // goes to the completion; other addresses are not the kit's.
    static void processOrderWithPaymentResult(const std::string& url, Completion completion);

    // The fields of an order string (key="value" pairs joined by "&").
    static std::map<std::string, std::string> orderFields(const std::string& orderString);
    // The payment app's screen while it is shown.
    static std::shared_ptr<PaymentSheet> sheet();

    // Tests.
    static const std::vector<Payment>& payments();
    // Calls the last payment's completion with the result.
    static void deliverResult(const Dict& result);
    static void resetForTesting();
};

}  // namespace platform
