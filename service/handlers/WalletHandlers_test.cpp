// The stand-in's wallet requests over HTTP: buying takes the balance in cents and refuses
// with 2001 when it is short; a withdrawal freezes the amount.
#include "platform/foundation/Json.h"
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

}  // namespace
