#include "account/identity/RegistViewController.h"

#include "account/AccountTestSupport_test.h"
#include "account/identity/LoginViewViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/LayoutCheck.h"

namespace {

TEST(RegistValidation, ChecksInOrder) {
    const std::string forty(40, 'a');
    const std::tuple<std::string, std::string, std::string> table[] = {
        {"", "", "用户名不能为空"},
        {"abcdef", "", "用户密码不能为空"},
        {"abcde", "secret1", "账号为6位以上字母、数字及_-."},
        {"abcdef", "12345", "密码为6-15位字母、数字及_-."},
        {"abcdef", "0123456789abcdef", "密码为6-15位字母、数字及_-."},
        {"abc.def", "secret1", "用户名为6-20个字母、数字、下划线和减号"},
        {"abcdef", "sec.ret", "密码为6-20个字母、数字、下划线和减号"},
        {forty, "secret_-1", ""},
    };
    for (const auto& [name, password, text] : table)
        EXPECT_EQ(RegistViewController::validationText(name, password), text) << name;
}

class RegistTest : public AccountTest {
  protected:
    std::shared_ptr<RegistViewController> page = std::make_shared<RegistViewController>();
};

TEST_F(RegistTest, ASuccessStoresTheIdentityPostsClosePageOnceAndStartsOneChain) {
    push(page);
    int closes = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        "CLOSEPAGE", [&](const platform::Notification&) { ++closes; });
    paste(*page->userNameTextField, "new-trader");
    paste(*page->userPassTextField, "secret_1");
    ASSERT_TRUE(ui().tap("注册"));
    settleRequests(0);
    ASSERT_EQ(countOf("110007"), 1u);
    EXPECT_EQ(sent("110007")[0].count(), 11u);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(ui().exists("注册成功"));
    EXPECT_FALSE(defaults().stringForKey("UserId").empty());
    EXPECT_EQ(defaults().stringForKey("NickNum"), "new-trader");
    EXPECT_EQ(credentials().get("Token").size(), 32u);
    // The same name again is refused with the server's text.
    ui().advance(1.6);
    ASSERT_TRUE(ui().tap("注册"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("该账号已经存在"));
    EXPECT_EQ(closes, 1);
}

// The rules the placeholders give are shown whole.
TEST_F(RegistTest, PlaceholdersAreNotCut) {
    push(page);
    for (const auto& f : platform::checkLayout(scope.window()))
        EXPECT_NE(f.kind, platform::LayoutFault::Kind::TextCut) << f.describe();
}

TEST_F(RegistTest, ALocalRefusalSendsNothing) {
    push(page);
    ASSERT_TRUE(ui().tap("注册"));
    EXPECT_TRUE(ui().exists("用户名不能为空"));
    EXPECT_FALSE(ui().exists("用户密码不能为空"));
    EXPECT_EQ(countOf("110007"), 0u);
}

TEST_F(AccountTest, RegisteringFromTheLoginPageClosesItAndTellsItsOpener) {
    auto login = std::make_shared<LoginViewViewController>();
    auto opener = std::make_shared<TestLoginDelegate>();
    login->setDelegete(opener);
    Pages::registerPage("RegistViewController",
                        [] { return std::make_shared<RegistViewController>(); });
    present(login);
    ASSERT_TRUE(ui().tap("注册"));
    ui().advance(0.6);
    auto regist = std::dynamic_pointer_cast<RegistViewController>(
        login->navigationController()->topViewController());
    ASSERT_TRUE(regist);
    paste(*regist->userNameTextField, "another1");
    paste(*regist->userPassTextField, "secret1");
    ASSERT_TRUE(ui().tap(ui().findAll([](platform::View& v) {
                                 return v.displayText() == "注册" && v.frame().y() > 60;
                             })
                             .front()));
    settleRequests(0);
    ui().advance(1.6);
    EXPECT_EQ(login->view()->window(), nullptr);
    EXPECT_EQ(opener->calls, 1);
}

}  // namespace
