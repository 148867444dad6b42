/*
 * Drives the recharge page through taps on a simulated screen and a clock moved by hand, then
 * compares what the test shell recorded with the expected service and amount. The fixture pushes a
 * new page for each test, and its helpers pay or go through the pop-up. The later tests cover the
 * pop-up itself: its animation, its hold on touches, its removal with the page and its place above
 * the keyboard.
 */
#include "account/wallet/PayStyleViewController.h"

#include "account/wallet/WalletTestSupport_test.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

class PayStyleTest : public WalletTest {
  protected:
    std::shared_ptr<PayStyleViewController> page = std::make_shared<PayStyleViewController>();
    void SetUp() override {
        WalletTest::SetUp();
        push(page);
    }
    void pay() {
        ASSERT_TRUE(tapButton("充值"));
        ui().advance(0.1);
    }
    // Opens the pop-up, sets the text directly without the keyboard, and presses the named button.
    // The 0.3 seconds let the 0.25-second animation finish before the tap.
    void typeOther(const std::string& amount, const char* answer) {
        ASSERT_TRUE(tapButton("其他"));
        ui().advance(0.3);
        ASSERT_TRUE(page->alertView);
        page->amountText->setText(amount);
        ASSERT_TRUE(tapButton(answer));
        ui().advance(0.1);
    }
    // The whole list is compared, so a second recharge sent by mistake fails the test as surely as
    // a wrong amount.
    std::vector<std::pair<int32_t, std::string>> expected(int32_t type, const char* amount) {
        return {{type, amount}};
    }
};

TEST_F(PayStyleTest, PayingAtOnceSendsAlipayAndFifty) {
    // The first build of the amount row selects "50", so nothing has to be tapped before paying.
    EXPECT_TRUE(button("50")->isSelected());
    pay();
    EXPECT_EQ(shell->recharges, expected(1, "50"));
}

TEST_F(PayStyleTest, WeChatThenThreeHundredKeepsTheAmountOverTheChoiceOfService) {
    ASSERT_TRUE(tapButton("300"));
    ASSERT_TRUE(ui().tap("微信"));
    ui().advance(0.1);
    page->tableView->reloadData();  // a rebuilt amount row keeps the chosen amount
    ui().advance(0.1);
    EXPECT_TRUE(button("300")->isSelected());
    EXPECT_FALSE(button("50")->isSelected());
    pay();
    EXPECT_EQ(shell->recharges, expected(2, "300"));
    // Service 2 is row 1, whose mark must have survived the reload as well.
    auto check = page->tableView->cellForRowAtIndexPath({1, 1})->accessoryView();
    EXPECT_EQ(std::dynamic_pointer_cast<platform::ImageView>(check)->image()->name(),
              "acc_check_selected");
}

TEST_F(PayStyleTest, OtherThenCancelLeavesNoAmount) {
    typeOther("", "取消");
    EXPECT_FALSE(page->alertView);
    // "其他" emptied the amount and cancelling did not restore "50", so paying must prompt and send
    // nothing.
    pay();
    EXPECT_TRUE(ui().exists("请输入金额"));
    EXPECT_TRUE(shell->recharges.empty());
}

TEST_F(PayStyleTest, OtherAcceptsOnlyPositiveAmountsOfAtMostTwoDecimals) {
    // This first refusal leaves the pop-up open, and the loop goes on typing into that same
    // pop-up.
    typeOther("0", "确定");
    for (const char* bad : {"0", "abc", "", "1.234", "-5", "1..2", ".", "0.00"}) {
        ASSERT_TRUE(page->alertView) << bad;  // the pop-up stays open
        page->amountText->setText(bad);
        ASSERT_TRUE(tapButton("确定"));
        EXPECT_TRUE(ui().exists("请输入金额")) << bad;
        // The message is asked for 2.0 seconds; moving the clock by 2.1 lets it run out before the
        // next value is tried.
        ui().advance(2.1);
    }
    EXPECT_TRUE(page->alertView);
    EXPECT_TRUE(page->stringAmount.empty());
    // Both accepted forms are put to the check directly, since confirming them would close the
    // pop-up.
    EXPECT_TRUE(PayStyleViewController::acceptsAmount("12.5"));
    EXPECT_TRUE(PayStyleViewController::acceptsAmount("0.01"));
}

TEST_F(PayStyleTest, TwelveAndAHalfReachesTheRoadAsTyped) {
    typeOther("12.5", "确定");
    EXPECT_FALSE(page->alertView);
    EXPECT_TRUE(button("其他")->isSelected());
    pay();
    EXPECT_EQ(shell->recharges, expected(1, "12.5"));
}

TEST_F(PayStyleTest, ThePopupScalesInAndOpensOnlyOnce) {
    ASSERT_TRUE(tapButton("其他"));
    auto popup = page->alertView;
    ASSERT_TRUE(popup);
    // Read before the clock moves, so only the starting scale has been applied.
    EXPECT_DOUBLE_EQ(popup->transform().scaleX, 0.1);
    // The full 260 by 170 is expected even at scale 0.1, so the frame compared here leaves the
    // transform out. The 260 is a 320-point screen less 60.
    EXPECT_EQ(popup->frameInWindow(),
              page->view()->convertRect(platform::Rect(30, 30, 260, 170), nullptr));
    ui().advance(0.3);
    EXPECT_DOUBLE_EQ(popup->transform().scaleX, 1.0);
    // A direct call stands in for a second opening, which the backdrop would keep a tap from
    // reaching.
    page->initAlert();
    EXPECT_EQ(page->alertView, popup);
}

// While the pop-up is open the page under it takes no touch: not a service row, not an
// amount button, not the bar's back button. The screen behind is dimmed. Once the pop-up
// closes, the page answers again.
TEST_F(PayStyleTest, ThePopupIsModalOverADimmedScreen) {
    ASSERT_TRUE(tapButton("其他"));
    ui().advance(0.3);
    ASSERT_TRUE(page->alertView);
    auto backdrop = page->alertBackdrop;
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->frameInWindow(), ui().window().bounds());
    // The bounds ask for a dark, half-transparent cover without fixing the exact shade; the page
    // uses black at 0.4.
    EXPECT_GT(backdrop->backgroundColor().a, 0.2);
    EXPECT_LT(backdrop->backgroundColor().a, 0.8);
    EXPECT_LT(backdrop->backgroundColor().r, 0.1);

    // The taps are expected to go through as taps; what must stay the same is the page behind the
    // backdrop.
    ASSERT_TRUE(ui().tap("微信"));
    EXPECT_EQ(page->payType, 1);
    ASSERT_TRUE(tapButton("50"));
    EXPECT_TRUE(button("其他")->isSelected());
    EXPECT_TRUE(page->stringAmount.empty());
    auto back = page->navigationItem().leftBarButtonItem->customView;
    ASSERT_TRUE(back);
    ASSERT_TRUE(ui().tap(back));
    // Long enough for a page change to finish, so a back tap that got through would show in the
    // next check.
    ui().advance(0.6);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(page->alertView);

    ASSERT_TRUE(tapButton("取消"));
    // The test's own pointer keeps the backdrop alive after the page has let go of it, so its
    // parent can still be asked for.
    EXPECT_FALSE(backdrop->superview());
    ASSERT_TRUE(ui().tap("微信"));
    EXPECT_EQ(page->payType, 2);
}

// The page that goes while its pop-up is open takes the pop-up and its backdrop with it.
TEST_F(PayStyleTest, LeavingThePageClosesThePopup) {
    ASSERT_TRUE(tapButton("其他"));
    ui().advance(0.3);
    auto backdrop = page->alertBackdrop;
    ASSERT_TRUE(backdrop && backdrop->superview());
    // Leaves by way of the navigation controller, because the bar's back button is covered while
    // the pop-up is open.
    nav->popViewController(true);
    ui().advance(0.6);
    EXPECT_FALSE(backdrop->superview());
    EXPECT_FALSE(page->alertView);
    EXPECT_EQ(nav->topViewController(), host);
}

// The placeholder and the typed amount stand a few points in from the field's border.
TEST_F(PayStyleTest, TheAmountStandsClearOfTheFieldsBorder) {
    ASSERT_TRUE(tapButton("其他"));
    ui().advance(0.3);
    const auto field = page->amountText;
    for (const char* typed : {"", "12.5"}) {
        field->setText(typed);
        // An empty field is expected to draw its placeholder, which must keep the same distance
        // from the border.
        const std::string shown = *typed ? typed : "请输入金额";
        bool drawn = false;
        for (const auto& op : textsDrawnBy(*field)) {
            if (op.text != shown) continue;
            // Without this flag a field that drew no matching text would pass, as the checks in
            // the loop would not run.
            drawn = true;
            // The page insets by 8 points; 4 is asked for, which leaves room for small changes in
            // layout.
            EXPECT_GE(op.bounds.x() - field->frameInWindow().x(), 4) << shown;
            EXPECT_FALSE(op.textCut) << shown;
        }
        EXPECT_TRUE(drawn) << shown;
    }
}

// Typing the amount moves nothing: the pop-up, its title and its buttons stay where they were,
// in view and above the keyboard, whether the keyboard takes a phone's room or none (the
// desktop window's).
TEST_F(PayStyleTest, TypingTheAmountKeepsThePopupInViewAboveTheKeyboard) {
    for (const double keyboard : {platform::Keyboard::kHeight, 0.0}) {
        platform::Keyboard::setHeight(keyboard);
        ASSERT_TRUE(tapButton("其他"));
        ui().advance(0.3);
        auto popup = page->alertView;
        ASSERT_TRUE(popup);
        // Taken after the animation and before the field gets the focus, so a later difference can
        // only come from the keyboard.
        const platform::Rect before = popup->frameInWindow();
        ASSERT_TRUE(ui().tap(page->amountText));
        ui().settle();
        ASSERT_TRUE(page->amountText->isFirstResponder()) << keyboard;
        EXPECT_EQ(popup->frameInWindow(), before) << keyboard;
        // With a keyboard height of 0 this is the window's lower edge, so the same check serves
        // both rounds.
        const double keyboardTop = ui().window().bounds().height() - keyboard;
        for (const char* text : {"输入金额", "取消", "确定"}) {
            auto shown = ui().find(text);
            ASSERT_TRUE(shown) << text;
            EXPECT_TRUE(shown->isVisibleOnScreen()) << text;
            EXPECT_LE(shown->frameInWindow().maxY(), keyboardTop) << text << " " << keyboard;
        }
        ASSERT_TRUE(ui().type("12.5"));
        // Confirming closes the pop-up, which the second round needs in order to open a new one.
        ASSERT_TRUE(tapButton("确定"));
        ui().advance(0.1);
        EXPECT_FALSE(page->alertView) << keyboard;
        EXPECT_EQ(page->stringAmount, "12.5");
    }
}

}  // namespace
