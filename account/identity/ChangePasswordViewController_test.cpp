/*
 * Checks the password form from the texts entered to the request sent and the page left on top.
 * SetUp logs in and pushes the page, and fill() enters three texts and taps 确认. Texts go in whole
 * there; the length limit is tried with typeKeys instead, one key after another.
 */
#include "account/identity/ChangePasswordViewController.h"

#include "account/AccountTestSupport_test.h"

namespace {

class ChangePasswordTest : public AccountTest {
  protected:
    std::shared_ptr<ChangePasswordViewController> page =
        std::make_shared<ChangePasswordViewController>();
    void SetUp() override {
        AccountTest::SetUp();
        logInAs("100001");
        push(page);
    }
    // A failed assert in here ends only this helper, not the test that called it.
    void fill(const std::string& a, const std::string& b, const std::string& c) {
        page->oldPassword->setText(a);
        page->newPassword->setText(b);
        page->twoNewPassword->setText(c);
        ASSERT_TRUE(ui().tap("确认"));
    }
};

// Each placeholder shows whole inside its field, at rest and while its field is being typed
// in, with room to spare before the field's end.
TEST_F(ChangePasswordTest, PlaceholdersFitTheirFields) {
    for (const auto& field : {page->oldPassword, page->newPassword, page->twoNewPassword}) {
        // At rest comes first, because the tap leaves the field in editing.
        for (const bool editing : {false, true}) {
            if (editing) {
                ASSERT_TRUE(ui().tap(field));
            }
            // The field is empty, so its placeholder must be the one text drawn.
            const auto texts = textsDrawnBy(*field);
            ASSERT_EQ(texts.size(), 1u) << field->placeholder();
            const auto& op = texts[0];
            EXPECT_EQ(op.text, field->placeholder());
            EXPECT_FALSE(op.textCut) << op.text << " " << editing;
            EXPECT_LE(op.bounds.x() + op.textSize.width, field->frameInWindow().maxX() - 4)
                << op.text << " " << editing;
        }
    }
}

TEST_F(ChangePasswordTest, LocalChecksInOrder) {
    // Each case passes the checks before its own. The first would also fail on length, which shows
    // that the empty old password is reported first; "abcde" is one character short of 6.
    const std::tuple<const char*, const char*, const char*, const char*> table[] = {
        {"", "x", "x", "请输入旧密码"},          {"old", "", "x", "请输入新密码"},
        {"old", "abc", "", "请确认新密码"},      {"old", "abc", "abd", "两次密码不一致"},
        {"old", "abcde", "abcde", "密码6-15个"},
    };
    for (const auto& [a, b, c, text] : table) {
        fill(a, b, c);
        EXPECT_TRUE(ui().exists(text)) << text;
        // Only the length message has a button to tap away; the others last 1.0 second, which the
        // 1.1 below outwaits.
        if (ui().exists("确定")) {
            ASSERT_TRUE(ui().tap("确定"));
        }
        ui().advance(1.1);
    }
    EXPECT_EQ(countOf("110026"), 0u);
}

TEST_F(ChangePasswordTest, AWrongOldPasswordStaysAndARightOneReturnsToTheRoot) {
    fill("nope12", "newpass1", "newpass1");
    settleRequests(0);
    EXPECT_TRUE(ui().exists("原密码输入错误"));
    EXPECT_EQ(nav->topViewController(), page);
    ui().advance(1.1);
    fill("abc123", "newpass1", "newpass1");
    settleRequests(0);
    EXPECT_TRUE(ui().exists("修改成功"));
    ui().advance(0.6);
    EXPECT_EQ(nav->topViewController(), host);
    // Index 1 is the second attempt; the refused one was recorded at 0.
    const auto p = sent("110026")[1];
    EXPECT_EQ(p["UserId"].string(), "100001");
    EXPECT_EQ(p["OldPassword"].string(), "abc123");
    EXPECT_EQ(p["NewPassword"].string(), "newpass1");
}

TEST_F(ChangePasswordTest, AReplyWithoutCodeIsASuccessAndTypingStopsAt15) {
    // Of the 18 keys the last three are refused: ten digits and "abcde" make 15.
    typeKeys(*page->oldPassword, "0123456789abcdefgh");
    EXPECT_EQ(page->oldPassword->text(), "0123456789abcde");
    svc.setCannedReply("110026", "{\"Des\":\"x\"}");
    fill("abc123", "newpass1", "newpass1");
    settleRequests(0);
    EXPECT_TRUE(ui().exists("修改成功"));
}

}  // namespace
