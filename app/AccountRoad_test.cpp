// The application object's part of the account road: tokens found in the settings at start
// move to the credential store, a login uploads the push token, and a recharge started
// through the application reaches the payment kit.
#include "app/AppTestFixture.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/kits/PaymentServiceKit.h"

namespace {

TEST_F(AppTest, TokensInTheSettingsMoveToTheCredentialStoreAtStart) {
    defaults().setInteger(1, "isFirstKey");
    defaults().setObject(platform::Value("old-token"), "Token");
    defaults().setObject(platform::Value("old-login-token"), "LoginToken");
    launch();
    EXPECT_FALSE(defaults().hasKey("Token"));
    EXPECT_FALSE(defaults().hasKey("LoginToken"));
    EXPECT_EQ(platform::CredentialStore::shared().get("Token"), "old-token");
    EXPECT_EQ(platform::CredentialStore::shared().get("LoginToken"), "old-login-token");
}

TEST_F(AppTest, ARechargeThroughTheApplicationReachesThePaymentKit) {
    platform::PaymentServiceKit::resetForTesting();
    defaults().setInteger(1, "isFirstKey");
    launch();
    defaults().setObject(platform::Value("100001"), "UserId");
    ASSERT_TRUE(AppShell::shared());
    AppShell::shared()->sendPayRequest(1, "50");
    waitForReplies();
    EXPECT_EQ(paramsOf("32242") ? (*paramsOf("32242"))["total_fee"].string() : "", "50");
    ASSERT_EQ(platform::PaymentServiceKit::payments().size(), 1u);
    EXPECT_NE(platform::PaymentServiceKit::payments()[0].orderString.find("&sign_type=\"RSA\""),
              std::string::npos);
    EXPECT_EQ(app->generateTradeNO().size(), 32u);
}

}  // namespace
