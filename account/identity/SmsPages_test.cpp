#include "account/AccountTestSupport_test.h"
#include "account/identity/FindPasswordViewController.h"
#include "account/identity/LockTelephoneViewController.h"
#include "service/handlers/Handlers.h"

namespace {

class RecoveryTest : public AccountTest {
  protected:
    std::shared_ptr<FindPasswordViewController> page =
        std::make_shared<FindPasswordViewController>();
    void SetUp() override {
        AccountTest::SetUp();
        push(page);
    }
};

TEST_F(RecoveryTest, CountdownRunsSixtyTicksOnTheVirtualClock) {
    paste(*page->teleTextField, "13800138001");
    ASSERT_TRUE(ui().tap("获取验证码"));
    auto& button = *page->countdown->checkPassButton;
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.currentTitle(), "60''");
    settleRequests(0);
    EXPECT_TRUE(ui().exists("验证码已发送"));
    ui().advance(1.0);
    EXPECT_EQ(button.currentTitle(), "59''");
    ui().advance(58.0);
    EXPECT_EQ(button.currentTitle(), "1''");
    EXPECT_FALSE(button.isEnabled());
    ui().advance(1.0);
    EXPECT_EQ(button.currentTitle(), "获取验证码");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(page->countdown->timeNum, 60);
    EXPECT_EQ(countOf("110020"), 1u);
}

TEST_F(RecoveryTest, AnUnboundPhoneRestoresTheButtonAtOnce) {
    paste(*page->teleTextField, "13900000000");
    ASSERT_TRUE(ui().tap("获取验证码"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("该手机号未绑定"));
    EXPECT_TRUE(page->countdown->checkPassButton->isEnabled());
    EXPECT_EQ(page->countdown->checkPassButton->currentTitle(), "获取验证码");
}

TEST_F(RecoveryTest, ATransportFailureLeavesTheCountdownRunning) {
    svc.stop();
    paste(*page->teleTextField, "13800138001");
    ASSERT_TRUE(ui().tap("获取验证码"));
    settleRequests(0);
    ui().advance(5);
    EXPECT_EQ(page->countdown->checkPassButton->currentTitle(), "55''");
}

TEST_F(RecoveryTest, ResetWithTheSmsCodeSetsTheNewPassword) {
    {
        std::lock_guard lock(svc.state().mutex());
        service::setSmsCode(svc.state(), "135790");
    }
    ASSERT_TRUE(ui().tap("确认"));
    EXPECT_TRUE(ui().exists("验证码不能为空"));
    ASSERT_TRUE(ui().tap("确定"));
    paste(*page->telePassTextField, "135790");
    ASSERT_TRUE(ui().tap("确认"));
    EXPECT_TRUE(ui().exists("密码不能为空"));
    ASSERT_TRUE(ui().tap("确定"));
    EXPECT_EQ(countOf("110020"), 0u);
    // No phone: sent with an empty "Tool".
    paste(*page->passTextField, "newpass1");
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests(0);
    ASSERT_EQ(countOf("110020"), 1u);
    EXPECT_EQ(sent("110020")[0]["Tool"].string(), "");
    EXPECT_EQ(sent("110020")[0]["NewPassword"].string(), "newpass1");
    EXPECT_TRUE(ui().exists("该手机号未绑定"));
    ui().advance(1.6);

    paste(*page->teleTextField, "13800138001");
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("修改成功"));
    const auto p = sent("110020")[1];
    EXPECT_EQ(p["VerifyType"].string(), "2");
    EXPECT_EQ(p["Code"].string(), "135790");
    EXPECT_EQ(p.count(), 9u);
}

class BindingTest : public AccountTest {
  protected:
    std::shared_ptr<LockTelephoneViewController> page =
        std::make_shared<LockTelephoneViewController>();
    void SetUp() override {
        AccountTest::SetUp();
        logInAs("100002");
        push(page);
    }
};

TEST_F(BindingTest, TenDigitsAreRefusedAndATwelfthIsNotTyped) {
    paste(*page->telephoneNum, "1380013800");
    ASSERT_TRUE(ui().tap("获取验证码"));
    EXPECT_TRUE(ui().exists("请输入正确手机号"));
    EXPECT_EQ(countOf("110024"), 0u);
    EXPECT_TRUE(page->countdown->checkPassButton->isEnabled());
    typeKeys(*page->telephoneNum, "12");
    EXPECT_EQ(page->telephoneNum->text(), "13800138001");
}

TEST_F(BindingTest, ABoundPhoneIsRefusedAndAFreeOneBinds) {
    paste(*page->telephoneNum, "13800138001");
    ASSERT_TRUE(ui().tap("获取验证码"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("该手机号用户已绑定"));
    EXPECT_TRUE(page->countdown->checkPassButton->isEnabled());
    ui().advance(1.6);

    page->telephoneNum->setText("13911112222");
    ASSERT_TRUE(ui().tap("获取验证码"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("验证码已经发送"));
    ui().advance(1.6);
    const auto code = sent("110024")[1];
    EXPECT_EQ(code["OwnerId"].string(), "100002");
    EXPECT_EQ(code["Code"].string(), "");
    EXPECT_EQ(code.count(), 5u);

    ASSERT_TRUE(ui().tap("确认"));
    EXPECT_TRUE(ui().exists("请输入验证码"));
    ui().advance(1.1);
    paste(*page->checkNumField, "000000");
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("验证码错误"));
    ui().advance(1.6);
    page->checkNumField->setText("246810");
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("绑定成功"));
}

}  // namespace
