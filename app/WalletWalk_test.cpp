// Walks the wallet headless against the local service stand-in: the wallet page from the me
// tab, a purchase in the props shop that is short of money and leads to a recharge paid on
// the payment app's screen, a purchase that goes through, and a withdrawal to Alipay; and a
// recharge from the wallet through either payment service, paid or cancelled. Each screen is kept
// as a PNG in <build>/wallet-walk/, and none may draw a placeholder where a picture was asked for.
#include <filesystem>
#include <sstream>

#include "account/wallet/BuyViewController.h"
#include "account/wallet/MoneyPacketViewController.h"
#include "account/wallet/TakeOutTableViewController.h"
#include "app/ScreenWalkFixture.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/PaymentSheet.h"
#include "platform/kits/WeChatPayKit.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

namespace {

class WalletWalkTest : public ScreenWalk {
  protected:
    explicit WalletWalkTest(const std::string& folder = "wallet-walk") : ScreenWalk(folder) {}

    std::shared_ptr<platform::Button> button(const std::string& title) {
        auto all = ui().findAll([&](platform::View& v) {
            auto* b = dynamic_cast<platform::Button*>(&v);
            return b && b->currentTitle() == title;
        });
        return all.empty() ? nullptr : std::dynamic_pointer_cast<platform::Button>(all.back());
    }
    void tapButton(const std::string& title) {
        auto b = button(title);
        ASSERT_TRUE(b) << title;
        ui().tap(b);
        settle();
    }
    std::shared_ptr<platform::NavigationController> walletNav() {
        for (auto& v : ui().findAll([](platform::View&) { return true; }))
            if (auto vc = v->viewController())
                if (std::dynamic_pointer_cast<MoneyPacketViewController>(vc))
                    return vc->navigationController();
        return nullptr;
    }
    void fill(platform::TextField& field, const std::string& text) {
        field.becomeFirstResponder();
        ASSERT_TRUE(ui().type(text));
    }
};

TEST_F(WalletWalkTest, WalletPurchaseWithTopUpAndWithdrawal) {
    defaults().setInteger(1, "isFirstKey");
    defaults().setObject(platform::Value("100001"), "UserId");
    launch();
    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    settle();
    ASSERT_TRUE(ui().tap("我的钱包"));
    settle();
    screen("wallet");
    EXPECT_TRUE(ui().exists("80.5\n可用资金"));
    auto nav = walletNav();
    ASSERT_TRUE(nav);
    auto wallet = nav->topViewController();

    ASSERT_TRUE(ui().tap("我的红包"));
    screen("wallet-red-packets");
    ASSERT_TRUE(ui().tap("我的红包"));
    settle();

    // The shop: the most expensive prop is more than the balance.
    tapButton("  商店");
    screen("shop");
    auto buys = ui().findAll([](platform::View& v) { return v.tag() == 1027 + 3; });
    ASSERT_EQ(buys.size(), 1u);
    ui().tap(buys[0]);
    settle();
    screen("cart");
    tapButton("确认购买");
    screen("cart-short");
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    tapButton("立刻充值");
    screen("recharge");
    tapButton("充值");
    waitForReplies();
    screen("recharge-sent");
    EXPECT_EQ(countOf("32242"), 1u);
    // The payment app's screen: paid, and back in the app.
    auto sheet = platform::PaymentServiceKit::sheet();
    ASSERT_TRUE(sheet);
    tapButton("确认付款");
    ASSERT_TRUE(loop().runUntil([&] { return !sheet->isWaiting(); }));
    screen("recharge-paid");
    tapButton("完成");

    // Back in the cart, a cheaper buy goes through.
    nav->popViewController(false);
    settle();
    auto cart = std::dynamic_pointer_cast<BuyViewController>(nav->topViewController());
    ASSERT_TRUE(cart);
    cart->setDict(platform::Dictionary::make({{"id", platform::Value(1)},
                                              {"name", platform::Value("鲜花")},
                                              {"descp", platform::Value("送给分析师的一束鲜花")},
                                              {"price", platform::Value(0.5)}}));
    cart->tableView->reloadData();
    tapButton("确认购买");
    waitForReplies();
    EXPECT_TRUE(ui().exists("购买成功"));
    screen("cart-bought");
    nav->popToViewController(wallet.get(), false);
    settle();
    screen("wallet-after-purchase");
    EXPECT_TRUE(ui().exists("130\n可用资金"));  // 80.5 + 50 - 0.5
    EXPECT_TRUE(ui().exists("(3)"));

    // A withdrawal to Alipay.
    tapButton("提现");
    screen("withdraw-choice");
    ASSERT_TRUE(ui().tap("支付宝"));
    settle();
    auto form = std::dynamic_pointer_cast<TakeOutTableViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    fill(*form->name, "张三");
    fill(*form->acount, "zs@example.com");
    fill(*form->phone, "13800138001");
    fill(*form->amount, "30");
    ui().dismissKeyboard();
    screen("withdraw-form");
    ASSERT_TRUE(ui().tap(form->next));
    waitForReplies();
    EXPECT_TRUE(ui().exists("申请成功，审核中"));
    screen("withdraw-sent");
    nav->popToViewController(wallet.get(), false);
    settle();
    screen("wallet-after-withdrawal");
    EXPECT_TRUE(ui().exists("100\n可用资金"));
}

struct RechargeCase {
    const char* name;
    bool weChat;
    platform::PaymentSheet::Answer answer;  // Ask: a person taps the answer
    bool pay;
};

class RechargeWalkTest : public WalletWalkTest, public ::testing::WithParamInterface<RechargeCase> {
  protected:
    RechargeWalkTest() : WalletWalkTest(std::string("recharge-walk/") + GetParam().name) {}
    void TearDown() override {
        platform::PaymentSheet::setAnswer(platform::PaymentSheet::Answer::Ask);
        platform::PaymentServiceKit::resetForTesting();
        platform::WeChatPayKit::resetForTesting();
        WalletWalkTest::TearDown();
    }
    std::shared_ptr<platform::PaymentSheet> sheet() {
        return GetParam().weChat ? platform::WeChatPayKit::sheet()
                                 : platform::PaymentServiceKit::sheet();
    }
};

// From the wallet to the payment app and back: a payment reaches the stand-in as the payment
// service's notice and the wallet shows the new balance; a cancelled one changes nothing.
TEST_P(RechargeWalkTest, RechargeFinishesAndTheWalletShowsIt) {
    const RechargeCase& c = GetParam();
    platform::PaymentSheet::setAnswer(c.answer);
    defaults().setInteger(1, "isFirstKey");
    defaults().setObject(platform::Value("100001"), "UserId");
    launch();
    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    settle();
    ASSERT_TRUE(ui().tap("我的钱包"));
    screen("wallet");
    EXPECT_TRUE(ui().exists("100\n账户余额"));
    tapButton("充值");
    if (c.weChat) {
        ASSERT_TRUE(ui().tap("微信"));
    }
    tapButton("100");
    screen("recharge");
    platform::LogCapture logs;
    tapButton("充值");
    waitForReplies();
    if (c.answer == platform::PaymentSheet::Answer::Ask) {
        auto shown = sheet();
        ASSERT_TRUE(shown);
        screen("payment-app");
        tapButton(c.pay ? (c.weChat ? "确认支付" : "确认付款") : "取消");
        ASSERT_TRUE(loop().runUntil([&] { return !shown->isWaiting(); }));
        if (c.pay) {
            EXPECT_TRUE(ui().exists("支付成功"));
            screen("payment-app-paid");
            tapButton("完成");
        }
    } else {
        ASSERT_TRUE(loop().runUntil([&] { return !sheet(); }));
    }
    settle();
    EXPECT_FALSE(sheet());
    // Back in the app, which only logs a payment service's result.
    EXPECT_FALSE(ui().exists("支付成功"));
    if (c.weChat)
        EXPECT_FALSE(logs.contains("result = payment status"));
    else
        EXPECT_TRUE(
            logs.contains(std::string("result = payment status ") + (c.pay ? "9000" : "6001")));
    screen("recharge-after");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    screen("wallet-after");
    EXPECT_TRUE(ui().exists(c.pay ? "200\n账户余额" : "100\n账户余额"));
    EXPECT_TRUE(ui().exists(c.pay ? "180.5\n可用资金" : "80.5\n可用资金"));
}

INSTANTIATE_TEST_SUITE_P(
    Services, RechargeWalkTest,
    ::testing::Values(
        RechargeCase{"AlipayPaid", false, platform::PaymentSheet::Answer::Ask, true},
        RechargeCase{"AlipayCancelled", false, platform::PaymentSheet::Answer::Ask, false},
        RechargeCase{"WeChatPaid", true, platform::PaymentSheet::Answer::Ask, true},
        RechargeCase{"WeChatCancelled", true, platform::PaymentSheet::Answer::Ask, false},
        RechargeCase{"AlipayPaidBySetting", false, platform::PaymentSheet::Answer::Pay, true}),
    [](const ::testing::TestParamInfo<RechargeCase>& info) { return info.param.name; });

}  // namespace

namespace {

TEST_F(AppTest, TheRoomMakesTheWalletPanelThroughTheRegisteredMaker) {
    defaults().setObject(platform::Value("100001"), "UserId");
    launch();
    auto panel = RoomMoneyPacketMaker::make(platform::Rect(0, 0, 320, 300), {});
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->tag(), 11333);
    waitForReplies();
    EXPECT_EQ(countOf("32244"), 1u);
    EXPECT_EQ(countOf("32249"), 1u);
}

}  // namespace
