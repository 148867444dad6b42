/*
 * Follows a purchase from the shop list through the cart to the recharge page, against a test
 * service that records requests and can return fixed replies. openCart goes through the real list
 * and its row button, while cartWith puts a made-up prop straight into a cart when only the price
 * matters.
 */
#include "account/wallet/PropShopViewController.h"

#include "account/wallet/BuyViewController.h"
#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/ShopPropCell.h"
#include "account/wallet/WalletTestSupport_test.h"

namespace {

class PropShopTest : public WalletTest {
  protected:
    std::shared_ptr<BuyViewController> openCart(int row) {
        auto shop = std::make_shared<PropShopViewController>();
        push(shop);
        settleRequests(0.5);
        // The cell is taken from the table as shown, so the tap below reaches the button the user
        // would press.
        auto cell = std::dynamic_pointer_cast<ShopPropCell>(
            shop->tableView->cellForRowAtIndexPath({0, row}));
        if (!cell) return nullptr;
        EXPECT_EQ(cell->buy->tag(), 1027 + row);
        ui().tap(cell->buy);
        ui().advance(0.6);
        return std::dynamic_pointer_cast<BuyViewController>(nav->topViewController());
    }
    // The price is given as text, so these tests also cover a total worked out from a string.
    std::shared_ptr<BuyViewController> cartWith(const std::string& price) {
        auto cart = std::make_shared<BuyViewController>();
        cart->setDict(platform::Dictionary::make({{"id", platform::Value(1)},
                                                  {"name", platform::Value("鲜花")},
                                                  {"price", platform::Value(price)}}));
        push(cart);
        return cart;
    }
};

TEST_F(PropShopTest, ListsThePropsOnSaleAndTheRowsButtonOpensTheCartWithItsProp) {
    auto cart = openCart(3);
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->dict->stringForKey("name"), "跑车");
    EXPECT_EQ(cart->count, 1);
    nav->popViewController(false);
    ui().advance(0.1);
    EXPECT_TRUE(ui().exists("￥0.5"));
    EXPECT_TRUE(ui().exists("￥10"));  // a price sent as text
    // Coming back from the cart must not read the list again: one opening, one request.
    EXPECT_EQ(countOf("32251"), 1u);
    EXPECT_EQ(sent("32251")[0]["orgId"].type(), platform::Value::Type::Integer);
}

TEST_F(PropShopTest, CountButtonsAndTotal) {
    auto cart = cartWith("0.5");
    ASSERT_TRUE(ui().findTag(1));
    ui().tap(ui().findTag(1));
    // The count starts at 1, and the minus button (tag 1) must not take it lower.
    EXPECT_EQ(cart->count, 1);
    for (int i = 0; i < 3; ++i) ui().tap(ui().findTag(2));
    EXPECT_EQ(cart->count, 4);
    EXPECT_TRUE(ui().exists("4"));
    // Four at 0.5 make 2.00; one fewer makes 1.50, in both cases with two decimals.
    EXPECT_EQ(cart->totalText(), "总计：￥2.00");
    ui().tap(ui().findTag(1));
    EXPECT_EQ(cart->totalText(), "总计：￥1.50");
    EXPECT_TRUE(ui().exists("总计：￥1.50"));
}

TEST_F(PropShopTest, BuyingTakesTheBalanceAndAddsTheProps) {
    auto cart = cartWith("0.5");
    // Raises the count from 1 to 2, the value the request must carry.
    ui().tap(ui().findTag(2));
    ASSERT_TRUE(tapButton("确认购买"));
    settleRequests(0.1);
    EXPECT_TRUE(ui().exists("购买成功"));
    const auto p = sent("32252")[0];
    EXPECT_EQ(p["Count"].integerValue(), 2);
    EXPECT_EQ(p["PropId"].integerValue(), 1);
    EXPECT_EQ(p["InvestorId"].string(), "100001");
    EXPECT_EQ(cart->count, 2);  // the page keeps its prop and count
}

TEST_F(PropShopTest, RepliesByCode) {
    // Code -1 shows a fixed text whatever Des says, while code 5 shows the service's own Des.
    const std::tuple<const char*, const char*> table[] = {
        {"{\"Code\":-1,\"Des\":\"x\"}", "购买失败"},
        {"{\"Code\":5,\"Des\":\"库存不足\"}", "库存不足"},
    };
    cartWith("1");
    for (const auto& [body, text] : table) {
        svc.setCannedReply("32252", body);
        ASSERT_TRUE(tapButton("确认购买"));
        settleRequests(0.1);
        EXPECT_TRUE(ui().exists(text)) << text;
        // Lets the first message run out before the second reply is tried on the same cart.
        ui().advance(2.1);
    }
}

TEST_F(PropShopTest, AShortBalanceOffersARecharge) {
    auto cart = openCart(3);  // 200 yuan against 80.5 available
    ASSERT_TRUE(cart);
    ASSERT_TRUE(tapButton("确认购买"));
    settleRequests(0.1);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->title(), "账户余额不足");
    // Refusing the offer keeps the cart on top, so the same purchase can be tried again and raise
    // the alert a second time.
    ASSERT_TRUE(tapButton("取消"));
    ui().advance(0.6);
    EXPECT_EQ(nav->topViewController(), cart);
    ASSERT_TRUE(tapButton("确认购买"));
    settleRequests(0.1);
    ASSERT_TRUE(tapButton("立刻充值"));
    ui().advance(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<PayStyleViewController>(nav->topViewController()));
}

}  // namespace
