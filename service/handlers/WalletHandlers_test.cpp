// The stand-in's wallet requests over HTTP: buying takes the balance in cents and refuses
// with 2001 when it is short; a withdrawal freezes the amount; a payment service's signed
// notice of a paid recharge order credits the order's user once.
#include "BuildSettings.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PayNotice.h"
#include "service/Service.h"
#include "service/handlers/HandlerHttpTest_test.h"

namespace {

class WalletHandlersTest : public HandlerHttpTest {
  protected:
    std::string avail() {
        auto r = ask("32244", R"({"userId":"100001"})");
        return r["Data"]["availBalance"].description();
    }
};

TEST_F(WalletHandlersTest, BuyingAndWithdrawingMoveTheBalances) {
    const std::tuple<const char*, const char*, long long> table[] = {
        {R"({"InvestorId":"100001","orgId":0,"PropId":4,"Count":1})", "32252", 2001},
        {R"({"InvestorId":"100001","orgId":0,"PropId":1,"Count":3})", "32252", 1},
        {R"({"InvestorId":"100001","orgId":0,"PropId":99,"Count":1})", "32252", -1},
        {R"({"InvestorId":"100001","orgId":0,"PropId":1,"Count":0})", "32252", -1},
        {R"({"name":"a","account":"100001","amount":"9","type":1,"mobile":"1","alipayaccount":"x"})",
         "32247", 0},
        {R"({"name":"a","account":"100001","amount":"9","type":1,"mobile":"1"})", "32247", -1},
        {R"({"name":"a","account":"100001","amount":"999","type":0,"mobile":"1","wxaccount":"w"})",
         "32247", -1},
    };
    for (const auto& [json, code, expected] : table)
        EXPECT_EQ(ask(code, json)["Code"].integerValue(), expected) << json;
    EXPECT_EQ(avail(), "70");  // 80.5 - 3 x 0.5 - 9
    auto props = ask("32249", R"({"InvestorId":"100001","orgId":0})");
    EXPECT_EQ(props["Data"].objectAtIndex(0)["count"].integerValue(), 5);
    auto bills = ask("32253", R"({"userId":"100001"})");
    EXPECT_EQ(bills["Data"].count(), 3u);
}

// The path of a build setting's address.
std::string pathOf(const std::string& address) {
    return address.substr(address.find('/', address.find("://") + 3));
}

class RechargeNoticeTest : public WalletHandlersTest {
  protected:
    // Posts a notice to the notify path; the reply's body.
    std::string notice(const std::string& address, platform::PayNotice::Fields fields,
                       bool sign = true) {
        if (sign) fields = platform::PayNotice::signedFields(fields, FL_PAY_NOTIFY_KEY);
        httplib::Client client("127.0.0.1", svc.ports().http);
        auto res = client.Post(pathOf(address), httplib::Params(fields.begin(), fields.end()));
        return res ? res->body : "";
    }
    // A field of the last order the stand-in issued.
    std::string lastOrder(const char* key) {
        std::lock_guard lock(svc.state().mutex());
        auto& kept = svc.state().data("rechargeOrders");
        return platform::Json::parse(kept[kept.Size() - 1].GetString()).value()[key].string();
    }
};

TEST_F(RechargeNoticeTest, ASignedNoticeOfAnIssuedOrderCreditsItsUserOnce) {
    ask("32242",
        R"({"user_id":"100001","total_fee":"50","channel":"ALIPAY_SECURE","order_type":"LOAD"})");
    const std::string trade = lastOrder("payRequestId");
    ASSERT_FALSE(trade.empty());
    const platform::PayNotice::Fields paid = {
        {"out_trade_no", trade}, {"total_fee", "50.00"}, {"trade_status", "TRADE_SUCCESS"}};
    auto with = [&](const char* key, const char* value) {
        auto f = paid;
        f[key] = value;
        return f;
    };
    auto forged = platform::PayNotice::signedFields(paid, FL_PAY_NOTIFY_KEY);
    forged["total_fee"] = "5000.00";
    const std::tuple<platform::PayNotice::Fields, bool, const char*> table[] = {
        {paid, false, "fail"},                                   // unsigned
        {forged, false, "fail"},                                 // changed after signing
        {with("total_fee", "49.00"), true, "fail"},              // another amount
        {with("out_trade_no", "R1"), true, "fail"},              // no such order
        {with("trade_status", "WAIT_BUYER_PAY"), true, "fail"},  // not paid
        {paid, true, "success"},
        {paid, true, "success"},  // told again: credited once
    };
    for (const auto& [fields, sign, body] : table)
        EXPECT_EQ(notice(FL_ALIPAY_NOTIFY_URL, fields, sign), body);
    EXPECT_EQ(avail(), "130.5");
    auto bills = ask("32253", R"({"userId":"100001"})");
    ASSERT_EQ(bills["Data"].count(), 3u);
    EXPECT_EQ(bills["Data"].objectAtIndex(2)["actHistoryType"].string(), "LOAD");
    EXPECT_EQ(bills["Data"].objectAtIndex(2)["trxAmount"].integerValue(), 50);

    // The messaging app's pay server names the prepay order.
    ask("32243",
        R"({"user_id":"100001","total_fee":"300","channel":"WEIXIN","order_type":"LOAD"})");
    const std::string prepay = lastOrder("weixin_payid");
    EXPECT_EQ(notice(FL_ALIPAY_NOTIFY_URL, {{"out_trade_no", prepay},
                                            {"total_fee", "300.00"},
                                            {"trade_status", "TRADE_SUCCESS"}}),
              "fail");  // not an Alipay order
    EXPECT_EQ(notice(FL_WXPAY_NOTIFY_URL, {{"prepay_id", prepay}, {"result_code", "FAIL"}}),
              "FAIL");
    EXPECT_EQ(notice(FL_WXPAY_NOTIFY_URL, {{"prepay_id", prepay}, {"result_code", "SUCCESS"}}),
              "SUCCESS");
    EXPECT_EQ(avail(), "430.5");
}

}  // namespace
