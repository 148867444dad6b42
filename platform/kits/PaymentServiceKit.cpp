#include "platform/kits/PaymentServiceKit.h"

namespace platform {

namespace {

struct PaymentState {
    std::vector<PaymentServiceKit::Payment> payments;
    PaymentServiceKit::Completion completion;
};

PaymentState& paymentState() {
    static PaymentState state;
    return state;
}

}  // namespace

void PaymentServiceKit::payOrder(const std::string& orderString, const std::string& scheme,
                                 Completion completion) {
    paymentState().payments.push_back({orderString, scheme});
    paymentState().completion = std::move(completion);
}

void PaymentServiceKit::processOrderWithPaymentResult(const std::string& url,
                                                      Completion completion) {
    auto result = Dictionary::make();
    const size_t query = url.find('?');
    result->setObject(Value(query == std::string::npos ? std::string() : url.substr(query + 1)),
                      "result");
    std::string status = "6001";  // cancelled, unless the address says otherwise
    const size_t at = url.find("resultStatus=");
    if (at != std::string::npos) status = url.substr(at + 13, url.find('&', at) - at - 13);
    result->setObject(Value(status), "resultStatus");
    if (completion) completion(result);
}

const std::vector<PaymentServiceKit::Payment>& PaymentServiceKit::payments() {
    return paymentState().payments;
}

void PaymentServiceKit::deliverResult(const Dict& result) {
    if (auto completion = paymentState().completion) completion(result);
}

void PaymentServiceKit::resetForTesting() {
    paymentState() = PaymentState();
}

}  // namespace platform
