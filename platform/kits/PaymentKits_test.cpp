#include <gtest/gtest.h>

#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/WeChatPayKit.h"

namespace platform {
namespace {

TEST(PaymentServiceKit, RecordsOrdersAndReportsResults) {
    PaymentServiceKit::resetForTesting();
    std::string status;
    PaymentServiceKit::payOrder("partner=\"p\"", "scheme0",
                                [&](const Dict& r) { status = (*r)["resultStatus"].string(); });
    ASSERT_EQ(PaymentServiceKit::payments().size(), 1u);
    EXPECT_EQ(PaymentServiceKit::payments()[0].scheme, "scheme0");
    PaymentServiceKit::deliverResult(Dictionary::make({{"resultStatus", Value("9000")}}));
    EXPECT_EQ(status, "9000");
    const std::pair<const char*, const char*> urls[] = {
        {"scheme0://safepay/?resultStatus=9000&memo=x", "9000"},
        {"scheme0://safepay/?resultStatus=4000", "4000"},
        {"scheme0://safepay/", "6001"}};
    for (const auto& [url, expected] : urls) {
        PaymentServiceKit::processOrderWithPaymentResult(
            url, [&](const Dict& r) { status = (*r)["resultStatus"].string(); });
        EXPECT_EQ(status, expected) << url;
    }
}

TEST(WeChatPayKit, RecordsRequestsAndDeliversResponses) {
    WeChatPayKit::resetForTesting();
    int response = 1;
    WeChatPayKit::setResponseHandler([&](int code) { response = code; });
    PayReq request;
    request.prepayId = "wx1";
    EXPECT_TRUE(WeChatPayKit::sendReq(request));
    ASSERT_EQ(WeChatPayKit::sentRequests().size(), 1u);
    EXPECT_EQ(WeChatPayKit::sentRequests()[0].prepayId, "wx1");
    WeChatPayKit::deliverResponse(0);
    EXPECT_EQ(response, 0);
}

}  // namespace
}  // namespace platform
