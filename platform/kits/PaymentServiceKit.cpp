/*
 * Takes an order string, shows a payment sheet filled from its fields and turns the sheet's
 * outcome into a result for the application. The result does not go from the sheet to the
 * completion: the sheet's callback opens an address in the application's scheme, and the
 * application is expected to pass that address to processOrderWithPaymentResult, which reads the
 * status back out. The completion given to payOrder is kept and called only by deliverResult.
 * Orders, completion and current sheet live in one static state.
 */
#include "platform/kits/PaymentServiceKit.h"

#include <algorithm>

#include "platform/kits/PaymentSheet.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

struct PaymentState {
    std::vector<PaymentServiceKit::Payment> payments;
    PaymentServiceKit::Completion completion;
    std::shared_ptr<PaymentSheet> sheet;
};

PaymentState& paymentState() {
    static PaymentState state;
    return state;
}

void closeSheet() {
    // Moving the pointer out empties the stored one before the view is removed, so sheet() is
    // already null by then. Without a sheet this does nothing.
    if (auto sheet = std::move(paymentState().sheet)) sheet->removeFromSuperview();
}

// What the payment app reports on its return.
const char* resultStatus(PaymentOutcome outcome) {
    switch (outcome) {
        case PaymentOutcome::Paid:
            return "9000";
        case PaymentOutcome::Failed:
            return "4000";
        case PaymentOutcome::Cancelled:
            // Leaves the switch for the return below, so a cancelled payment gets 6001.
            break;
    }
    return "6001";
}

}  // namespace

// Walks the string field by field, with `at` on the start of a name. For
// total_fee="12.50"&sign_type="RSA" the '=' is at 9 and the closing quote at 16, so the value is
// the 5 characters from 11, and the next name starts at 18. Values are kept as written, with no
// percent-decoding, and a repeated name keeps its last value.
std::map<std::string, std::string> PaymentServiceKit::orderFields(const std::string& order) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < order.size()) {
        const size_t eq = order.find('=', at);
        if (eq == std::string::npos) break;
        size_t next;
        std::string value;
        if (eq + 1 < order.size() && order[eq + 1] == '"') {
            const size_t close = order.find('"', eq + 2);
            // An unclosed quote ends the reading; the fields found before it are still returned.
            if (close == std::string::npos) break;
            value = order.substr(eq + 2, close - eq - 2);
            next = close + 1;
        } else {
            // Without a further '&' find gives npos, the largest size_t, so the minimum is the end
            // of the string.
            next = std::min(order.find('&', eq), order.size());
            value = order.substr(eq + 1, next - eq - 1);
        }
        fields[order.substr(at, eq - at)] = value;
        next = order.find('&', next);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return fields;
}

void PaymentServiceKit::payOrder(const std::string& orderString, const std::string& scheme,
                                 Completion completion) {
    auto& s = paymentState();
    s.payments.push_back({orderString, scheme});
    // A new order takes over the completion and the sheet of the one before; only the list of
    // payments keeps both.
    s.completion = std::move(completion);
    closeSheet();
    auto fields = orderFields(orderString);
    PaymentSheetContent content;
    content.service = "支付宝";
    content.color = Color::rgb(22, 119, 255);
    // A field the order lacks reads as an empty string, since operator[] adds it to the map.
    content.amount = fields["total_fee"];
    content.lines = {{"商品", fields["subject"]},
                     {"收款方", fields["seller_id"]},
                     {"订单号", fields["out_trade_no"]}};
    content.payTitle = "确认付款";
    content.notifyURL = fields["notify_url"];
    content.notice = {{"out_trade_no", fields["out_trade_no"]},
                      {"total_fee", fields["total_fee"]},
                      {"seller_id", fields["seller_id"]},
                      {"trade_status", "TRADE_SUCCESS"}};
    content.noticeAccepted = "success";
    // The scheme is captured by copy because the callback can run long after payOrder has
    // returned.
    s.sheet = PaymentSheet::show(std::move(content), [scheme](PaymentOutcome outcome) {
        // Dropped before the application is reopened: if the delegate starts another order from
        // openURL, a later reset would throw away the new order's sheet.
        paymentState().sheet.reset();
        // The payment app hands the application its result as it reopens it.
        Application::shared().openURL(scheme + "://safepay/?resultStatus=" + resultStatus(outcome),
                                      "com.alipay.iphoneclient");
    });
}

void PaymentServiceKit::processOrderWithPaymentResult(const std::string& url,
                                                      Completion completion) {
    const size_t host = url.find("://");
    if (host == std::string::npos || url.compare(host + 3, 7, "safepay") != 0) return;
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

std::shared_ptr<PaymentSheet> PaymentServiceKit::sheet() {
    return paymentState().sheet;
}

const std::vector<PaymentServiceKit::Payment>& PaymentServiceKit::payments() {
    return paymentState().payments;
}

void PaymentServiceKit::deliverResult(const Dict& result) {
    // Calls a copy, so a completion that places a new order or resets the kit does not destroy
    // itself while running. The stored one stays for further results.
    if (auto completion = paymentState().completion) completion(result);
}

void PaymentServiceKit::resetForTesting() {
    // Has to come first: replacing the state would only drop the pointer and not take the sheet
    // out of its superview.
    closeSheet();
    paymentState() = PaymentState();
}

}  // namespace platform
