#include "account/wallet/TakeOutTableViewController.h"

#include "account/wallet/WalletTestSupport_test.h"
#include "core/pages/CallBackViewController.h"

namespace {

class TakeOutTest : public WalletTest {
  protected:
    // A new controller has kindType 0, so the chooser comes up first; the 0.6 seconds let the push
    // end before the top page is read. The chooser and the form share one class, so a non-null
    // result doesn't tell them apart; kindType does.
    std::shared_ptr<TakeOutTableViewController> openForm(const char* destination) {
        push(std::make_shared<TakeOutTableViewController>());
        EXPECT_TRUE(ui().tap(destination));
        ui().advance(0.6);
        return std::dynamic_pointer_cast<TakeOutTableViewController>(nav->topViewController());
    }
    void fill(platform::TextField& field, const std::string& text) { typeKeys(field, text); }
    void clearField(platform::TextField& field) { field.clear(); }
    // The button's action, as a tap on it sends it.
    void tapNext(TakeOutTableViewController& form) {
        ui().dismissKeyboard();
        ui().advance(0.3);
        // Goes straight to the button and not to a point on the screen, so the button's place
        // doesn't matter.
        form.next->sendActions(platform::ControlEventTouchUpInside);
    }
};

TEST_F(TakeOutTest, TheChoiceLeadsToTheFormOfEachDestination) {
    const std::tuple<const char*, int32_t, size_t> table[] = {
        {"支付宝", 2, 4}, {"微信", 3, 4}, {"银行卡", 1, 5}};
    for (const auto& [title, kind, rows] : table) {
        auto form = openForm(title);
        ASSERT_TRUE(form) << title;
        EXPECT_EQ(form->kindType, kind);
        EXPECT_EQ(form->titleArray.size(), rows);
        nav->popToRootViewController(false);
        ui().advance(0.1);
    }
}

// Every row's title shows whole and ends a few points before its field, where what is typed
// starts ("金额（元）" and "1.5" on the bank-card form).
TEST_F(TakeOutTest, TitlesEndBeforeTheTypedValues) {
    // These two cover both layouts, five rows with the bank and four without.
    for (const char* destination : {"银行卡", "支付宝"}) {
        auto form = openForm(destination);
        ASSERT_TRUE(form) << destination;
        // In row order, so that one index picks a title and its own field.
        const std::vector<std::shared_ptr<platform::TextField>> fields =
            form->kindType == 1
                ? std::vector{form->name, form->bank, form->acount, form->phone, form->amount}
                : std::vector{form->name, form->acount, form->phone, form->amount};
        ASSERT_EQ(fields.size(), form->titleArray.size());
        fill(*form->amount, "1.5");
        for (size_t row = 0; row < fields.size(); ++row) {
            const std::string& title = form->titleArray[row];
            auto label = ui().find(title);
            ASSERT_TRUE(label) << title;
            const auto drawn = textsDrawnBy(*label);
            ASSERT_EQ(drawn.size(), 1u) << title;
            EXPECT_FALSE(drawn[0].textCut) << title;
            // Measured from the drawn text, not the label's frame: text at x 15 that is 60 wide
            // ends at 75, and the field must start at 79 or later.
            const double titleEnd = drawn[0].bounds.x() + drawn[0].textSize.width;
            EXPECT_LE(titleEnd, fields[row]->frameInWindow().x() - 4) << title;
            for (const auto& typed : textsDrawnBy(*fields[row]))
                EXPECT_GE(typed.bounds.x(), titleEnd + 4) << title << " " << typed.text;
        }
        nav->popToRootViewController(false);
        ui().advance(0.1);
    }
}

TEST_F(TakeOutTest, TheButtonFollowsTheFieldsAfterEachChange) {
    auto form = openForm("支付宝");
    ASSERT_TRUE(form);
    fill(*form->name, "张三");
    fill(*form->acount, "zs@example.com");
    fill(*form->phone, "13800138001");
    EXPECT_FALSE(form->next->isSelected());
    fill(*form->amount, "5");
    EXPECT_TRUE(form->next->isSelected());
    clearField(*form->name);  // the clear button
    EXPECT_FALSE(form->next->isSelected());
    tapNext(*form);
    settleRequests(0.1);
    // The wait before this gives a request time to arrive, so the zero count means that none was
    // sent.
    EXPECT_EQ(countOf("32247"), 0u);
    fill(*form->name, "张");
    EXPECT_TRUE(form->next->isSelected());
    // Typing last went to the name; the focus has to move for the backspace to reach the amount,
    // whose single "5" it removes.
    form->amount->becomeFirstResponder();
    ui().backspace(1);  // an emptied amount
    EXPECT_FALSE(form->next->isSelected());
}

TEST_F(TakeOutTest, ABankCardWithoutTheBankStaysOff) {
    auto form = openForm("银行卡");
    ASSERT_TRUE(form);
    fill(*form->name, "张三");
    fill(*form->acount, "6222020000000000");
    fill(*form->phone, "13800138001");
    fill(*form->amount, "10");
    EXPECT_FALSE(form->next->isSelected());
    fill(*form->bank, "工商银行");
    EXPECT_TRUE(form->next->isSelected());
    tapNext(*form);
    settleRequests(0.1);
    EXPECT_TRUE(ui().exists("申请成功，审核中"));
    const auto p = sent("32247").at(0);
    // The account keys of the other destinations are left out, and "account" is the logged-in
    // user's id; the card number goes in "bankcard".
    EXPECT_EQ(p["type"].integerValue(), 2);
    EXPECT_EQ(p["bankcard"].string(), "6222020000000000");
    EXPECT_EQ(p["banktype"].string(), "工商银行");
    EXPECT_TRUE(p["alipayaccount"].isNone());
    EXPECT_TRUE(p["wxaccount"].isNone());
    EXPECT_EQ(p["account"].string(), "100001");
    EXPECT_EQ(p["amount"].string(), "10");
}

TEST_F(TakeOutTest, WeChatSendsItsAccountApartFromTheUsersId) {
    auto form = openForm("微信");
    ASSERT_TRUE(form);
    fill(*form->name, "李四");
    fill(*form->acount, "wx_li");
    fill(*form->phone, "13900000000");
    // The request goes out despite this amount, so the form itself doesn't hold it back for the
    // balance.
    fill(*form->amount, "1000");  // more than is available
    tapNext(*form);
    settleRequests(0.1);
    EXPECT_TRUE(ui().exists("可用资金不足"));
    const auto p = sent("32247").at(0);
    EXPECT_EQ(p["type"].integerValue(), 0);
    EXPECT_EQ(p["wxaccount"].string(), "wx_li");
    EXPECT_EQ(p["account"].string(), "100001");
    EXPECT_EQ(form->name->text(), "李四");  // the form keeps its texts
}

TEST_F(TakeOutTest, AnUnverifiedUserIsSentToTheVerificationPage) {
    svc.setCannedReply("32247", R"({"Code":-2,"Des":"请先完成提现认证"})");
    auto form = openForm("支付宝");
    ASSERT_TRUE(form);
    fill(*form->name, "张三");
    fill(*form->acount, "a");
    fill(*form->phone, "1");
    fill(*form->amount, "1");
    tapNext(*form);
    // Longer than the other waits, since the verification page must also be pushed after the
    // reply.
    settleRequests(0.6);
    EXPECT_TRUE(ui().exists("请先完成提现认证"));
    auto page = std::dynamic_pointer_cast<CallBackViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleName, "认证方式");
    EXPECT_NE(page->loadHtml.find("renzheng"), std::string::npos);
}

}  // namespace
