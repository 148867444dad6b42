/*
 * Checks the two payment kits at two levels. The plain tests call the kits' static functions
 * directly: an order or request goes in and is recorded, and a result is delivered by hand or read
 * from a return address. The fixture tests run the payment screen against a local service, tap its
 * buttons and compare the addresses with which the application is reopened. The kits, the screen's
 * preset answer and the application keep static state, so tests reset what they use.
 */
#include <gtest/gtest.h>

#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/PaymentSheet.h"
#include "platform/kits/WeChatPayKit.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Application.h"
#include "service/Service.h"

namespace platform {
namespace {

TEST(PaymentServiceKit, RecordsOrdersAndReportsResults) {
    PaymentServiceKit::resetForTesting();
    std::string status;
    PaymentServiceKit::payOrder("partner=\"p\"", "scheme0",
                                [&](const Dict& r) { status = (*r)["resultStatus"].string(); });
    ASSERT_EQ(PaymentServiceKit::payments().size(), 1u);
    EXPECT_EQ(PaymentServiceKit::payments()[0].scheme, "scheme0");
    // Goes straight to the completion stored by payOrder, with no address to parse.
    PaymentServiceKit::deliverResult(Dictionary::make({{"resultStatus", Value("9000")}}));
    EXPECT_EQ(status, "9000");
    // The cases cover a status that ends at the next '&', one that runs to the end of the address,
    // and none at all, which is read as 6001.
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
    // Starts at a value other than the 0 delivered below, so that an uncalled handler is noticed.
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

TEST(PaymentServiceKit, ReadsOrderStringsAndTakesOnlyPaymentResults) {
    // The notify address holds '=' and '?' inside its quotes, so a value has to be read up to its
    // closing quote and not split at such signs. The literal is broken over several lines but
    // forms one string of five fields.
    const auto fields = PaymentServiceKit::orderFields(
        "partner=\"p\"&total_fee=\"12.50\"&notify_url=\"http://h:1/alipay/"
        "notify?a=1\"&sign=\"a%2B\"&"
        "sign_type=\"RSA\"");
    EXPECT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields.at("total_fee"), "12.50");
    EXPECT_EQ(fields.at("notify_url"), "http://h:1/alipay/notify?a=1");
    EXPECT_EQ(fields.at("sign_type"), "RSA");
    bool called = false;
    // The part after "://" is not safepay, so the address is ignored and the completion is not
    // called, not even with a cancelled status.
    PaymentServiceKit::processOrderWithPaymentResult("app0://pay/?ret=0",
                                                     [&](const Dict&) { called = true; });
    EXPECT_FALSE(called);
}

// The payment apps' screens against the stand-in's notify addresses (which know no such
// orders here, so a payment is refused): each answer reopens the application with its result.
class PaymentSheetTest : public ::testing::Test {
  protected:
    // Stands in for the application's own delegate and keeps the reopening addresses in order,
    // which shows both the result reported and how often it was.
    struct Opened : ApplicationDelegate {
        std::vector<std::string> urls;
        bool openURL(Application&, const std::string& url, const std::string&) override {
            urls.push_back(url);
            return true;
        }
    };
    UiTestScope scope;
    service::Service svc;
    std::shared_ptr<Opened> opened = std::make_shared<Opened>();

    void SetUp() override {
        ASSERT_TRUE(svc.start().ok());
        Application::resetForTesting();
        Application::shared().setDelegate(opened);
        scope.show(std::make_shared<ViewController>());
        PaymentServiceKit::resetForTesting();
        WeChatPayKit::resetForTesting();
    }
    void TearDown() override {
        // A test may leave an automatic answer set, which would close the next test's screen
        // without a tap.
        PaymentSheet::setAnswer(PaymentSheet::Answer::Ask);
        PaymentServiceKit::resetForTesting();
        WeChatPayKit::resetForTesting();
        Application::resetForTesting();
        svc.stop();
    }
    std::string base() { return "http://127.0.0.1:" + std::to_string(svc.ports().http); }
    // Passes no completion: in these tests the outcome is seen only through the address that the
    // application is opened with.
    void payAlipay() {
        PaymentServiceKit::payOrder(
            "partner=\"p\"&out_trade_no=\"R1\"&total_fee=\"50.00\"&notify_url=\"" + base() +
                "/alipay/notify\"",
            "m0", nullptr);
        scope.ui().settle();
    }
    // Taps a button and waits for the screen to settle after any exchange.
    void tapAndWait(const std::string& title, const std::shared_ptr<PaymentSheet>& sheet) {
        ASSERT_TRUE(scope.ui().tap(title)) << title;
        // The sheet is polled through the caller's pointer, because the kit lets go of its own as
        // soon as a tap finishes the payment.
        ASSERT_TRUE(scope.loop().loop().runUntil([&] { return !sheet->isWaiting(); }));
        scope.ui().settle();
    }
};

TEST_F(PaymentSheetTest, EachAnswerReopensTheApplicationWithItsResult) {
    payAlipay();
    auto sheet = PaymentServiceKit::sheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(scope.ui().exists("¥50.00"));
    // The service knows no order R1, so the confirmed payment is refused and the screen shows the
    // failure.
    tapAndWait("确认付款", sheet);
    EXPECT_TRUE(scope.ui().exists("支付失败，未扣款"));
    EXPECT_TRUE(opened->urls.empty());  // still on the payment app's screen
    // Only leaving the screen reports the outcome: the kit drops its sheet and the first address,
    // with 4000, is opened.
    tapAndWait("完成", sheet);
    EXPECT_FALSE(PaymentServiceKit::sheet());
    EXPECT_FALSE(scope.ui().exists("支付宝"));

    payAlipay();
    tapAndWait("取消", PaymentServiceKit::sheet());

    // Answered by the setting, without a tap.
    PaymentSheet::setAnswer(PaymentSheet::Answer::Cancel);
    payAlipay();
    EXPECT_FALSE(PaymentServiceKit::sheet());
    // One address for each of the three orders: refused, cancelled by a tap, and cancelled by the
    // setting.
    EXPECT_EQ(opened->urls, (std::vector<std::string>{"m0://safepay/?resultStatus=4000",
                                                      "m0://safepay/?resultStatus=6001",
                                                      "m0://safepay/?resultStatus=6001"}));
    opened->urls.clear();

    // The messaging app answers its handler too.
    PaymentSheet::setAnswer(PaymentSheet::Answer::Ask);
    std::vector<int> responses;
    WeChatPayKit::setResponseHandler([&](int code) { responses.push_back(code); });
    WeChatPayKit::setNotifyURL(base() + "/wxpay/notify");
    PayReq request;
    // The openID becomes the scheme of the address that reopens the application, as the last check
    // shows.
    request.openID = "wxapp";
    request.prepayId = "wx1";
    ASSERT_TRUE(WeChatPayKit::sendReq(request));
    scope.ui().settle();
    ASSERT_TRUE(WeChatPayKit::sheet());
    tapAndWait("确认支付", WeChatPayKit::sheet());
    tapAndWait("完成", WeChatPayKit::sheet());
    // The handler and the opened address carry the same code, and comparing whole lists also
    // proves that each was reported once.
    EXPECT_EQ(responses, std::vector<int>{-1});
    EXPECT_EQ(opened->urls, std::vector<std::string>{"wxapp://pay/?ret=-1"});
}

}  // namespace
}  // namespace platform
