/*
 * Checks the movements page: the signs and decimals of amounts directly, and the list, the empty
 * note and a refusal by pushing the page and letting its request settle.
 */
#include "account/wallet/AmountViewController.h"

#include "account/wallet/WalletTestSupport_test.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using AmountTest = WalletTest;

TEST_F(AmountTest, SignsFollowTheKindOfMovement) {
    // Covers a number, a numeric string, a kind without a sign, and a null amount with no kind at
    // all, which must still give "0.00".
    const std::tuple<const char*, const char*> table[] = {
        {R"({"actHistoryType":"LOAD","trxAmount":100})", "+100.00"},
        {R"({"actHistoryType":"SALES","trxAmount":"12.5"})", "-12.50"},
        {R"({"actHistoryType":"GIFT","trxAmount":3})", "3.00"},
        {R"({"trxAmount":null})", "0.00"},
    };
    for (const auto& [json, text] : table)
        EXPECT_EQ(AmountViewController::amountText(platform::Json::parse(json).value()), text);
}

TEST_F(AmountTest, ListsTheStandInsBills) {
    push(std::make_shared<AmountViewController>());
    settleRequests(0.1);
    EXPECT_TRUE(ui().exists("+100.00"));
    EXPECT_TRUE(ui().exists("-12.50"));
    EXPECT_TRUE(ui().exists("2026-12-01 10:00:00"));
    EXPECT_EQ(sent("32253")[0]["userId"].string(), "100001");
}

// A wallet with no movements yet (a new user) gets a note, not a blank page; a wallet with
// movements does not.
TEST_F(AmountTest, NoMovementsSaysSo) {
    auto page = std::make_shared<AmountViewController>();
    push(page);
    settleRequests(0.1);
    EXPECT_FALSE(ui().exists("暂无账单记录"));

    // Set before the second page is pushed, since requestList reads the user id as the page loads.
    // The first page, for the fixture's user, has to be settled by then.
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("100777"), "UserId");
    auto fresh = std::make_shared<AmountViewController>();
    push(fresh);
    settleRequests(0.1);
    EXPECT_EQ(fresh->datalist->count(), 0u);
    EXPECT_TRUE(ui().exists("暂无账单记录"));
}

TEST_F(AmountTest, ARefusedReplyShowsItsMessage) {
    // The refusal carries a row in Data on purpose: the list must stay empty all the same.
    svc.setCannedReply("32253", R"({"Code":0,"Des":"暂无账单","Data":[{"descp":"x"}]})");
    auto page = std::make_shared<AmountViewController>();
    push(page);
    settleRequests(0.1);
    EXPECT_TRUE(ui().exists("暂无账单"));
    EXPECT_EQ(page->datalist->count(), 0u);
}

}  // namespace
