// Walks the wallet headless against the local service stand-in: the wallet page from the me
// tab, a purchase in the props shop that is short of money and leads to a recharge, a
// purchase that goes through, and a withdrawal to Alipay. Each screen is kept as a PNG in
// <build>/wallet-walk/, and none may draw a placeholder where a picture was asked for.
#include <filesystem>
#include <sstream>

#include "account/wallet/BuyViewController.h"
#include "account/wallet/MoneyPacketViewController.h"
#include "account/wallet/TakeOutTableViewController.h"
#include "app/ScreenWalkFixture.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

namespace {

class WalletWalkTest : public ScreenWalk {
  protected:
    WalletWalkTest() : ScreenWalk("wallet-walk") {}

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
    EXPECT_TRUE(ui().exists("80\n可用资金"));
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
    EXPECT_TRUE(ui().exists("50\n可用资金"));
}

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
