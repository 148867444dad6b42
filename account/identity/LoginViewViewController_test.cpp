/*
 * Drives the login page by taps, pastes and typed keys, then checks what was sent, stored and
 * shown. LoginTest presents a new page with a counting delegate for each test, and LoginCodeTest
 * runs one login over a set of replies. A test that depends on a particular answer sets a canned
 * reply before the tap, since the request goes out with it; settleRequests comes between the tap
 * and the checks. Delays are tested by moving time with ui().advance to just before and well after
 * the expected moment.
 */
#include "account/identity/LoginViewViewController.h"

#include "account/AccountTestSupport_test.h"
#include "account/identity/AccountIdentity.h"
#include "platform/ui/Button.h"

using platform::Value;

namespace {

class LoginTest : public AccountTest {
  protected:
    std::shared_ptr<LoginViewViewController> page = std::make_shared<LoginViewViewController>();
    // The page keeps its delegate weakly, so the fixture has to own it; otherwise it would be gone
    // before the page closes and calls could not be counted.
    std::shared_ptr<TestLoginDelegate> opener = std::make_shared<TestLoginDelegate>();

    // The base set-up runs first, and the delegate is in place before the page is presented.
    void SetUp() override {
        AccountTest::SetUp();
        page->setDelegete(opener);
        present(page);
    }
    // A view belongs to a window while it is on screen, so this turns false once the dismissal has
    // taken the page away.
    bool pageShown() { return page->view()->window() != nullptr; }
    // Pastes instead of typing, so the text arrives in one piece and a blank in it would not be
    // refused as a typed one is.
    void fill(const std::string& name, const std::string& password) {
        paste(*page->userNameTextField, name);
        paste(*page->userPassTextField, password);
    }
};

TEST_F(LoginTest, EmptyFieldsAlertInOrderAndSendNothing) {
    ASSERT_TRUE(ui().tap("登录"));
    EXPECT_TRUE(ui().exists("用户名不能为空"));
    // The first alert is dismissed before going on. With the name filled in, the next tap gets
    // past the name check and reaches the password check.
    ASSERT_TRUE(ui().tap("确定"));
    paste(*page->userNameTextField, "someone");
    ASSERT_TRUE(ui().tap(page->loginButton));
    EXPECT_TRUE(ui().exists("用户密码不能能为空"));
    EXPECT_EQ(countOf("110008"), 0u);
}

TEST_F(LoginTest, LoginSendsTheElevenKeysAndStoresTheIdentityWithTokensApart) {
    fill("13800138001", "abc123");
    ASSERT_TRUE(ui().tap(page->loginButton));
    settleRequests();
    ASSERT_EQ(countOf("110008"), 1u);
    const Value p = sent("110008")[0];
    // The exact count makes the test fail on an added key as well as on a missing one.
    ASSERT_EQ(p.count(), 11u);
    EXPECT_EQ(p["DeviceId"].string(), "mexdhwpxkjpc");
    EXPECT_EQ(p["ClientType"].string(), "1000");
    EXPECT_FALSE(p["SysVersion"].string().empty());
    EXPECT_EQ(p["IMSI"].string(), "");
    EXPECT_FALSE(p["IP"].string().empty());
    EXPECT_EQ(p["UserName"].string(), "13800138001");
    EXPECT_EQ(p["Password"].string(), "abc123");
    EXPECT_EQ(p["AccoundType"].string(), "1");
    // These keys must be present with empty text. Testing isString as well tells an empty value
    // from an absent one.
    for (const char* key : {"InviteCodes", "BD_ChannelID", "BD_UserID"})
        EXPECT_TRUE(p[key].isString() && p[key].string().empty()) << key;

    EXPECT_EQ(defaults().stringForKey("UserId"), "100001");
    EXPECT_EQ(defaults().stringForKey("NickNum"), "13800138001");
    EXPECT_EQ(defaults().stringForKey("NickName"), "稳健投资者");
    EXPECT_FALSE(defaults().stringForKey("UserHeadImage").empty());
    EXPECT_EQ(credentials().get("Token").size(), 32u);
    EXPECT_EQ(credentials().get("LoginToken").size(), 32u);
    // Both halves matter: the tokens are in the credential store, and no copy is left in the
    // settings store.
    EXPECT_FALSE(defaults().hasKey("Token"));
    EXPECT_FALSE(defaults().hasKey("LoginToken"));
    EXPECT_TRUE(ui().exists("登录成功"));

    // Closes 1.0 s after the login, then tells the opener.
    ui().advance(0.5);
    EXPECT_TRUE(pageShown());
    // Brings the total to 1.5 s: the 1.0 s delay plus time for the dismissal, whose completion is
    // what raises calls.
    ui().advance(1.0);
    EXPECT_FALSE(pageShown());
    EXPECT_EQ(opener->calls, 1);
}

TEST_F(LoginTest, RefusalShowsTheCodesTextAndKeepsTheFields) {
    fill("13800138001", "wrong1");
    ASSERT_TRUE(ui().tap(page->loginButton));
    settleRequests(0);
    auto toast = ui().find("用户名或密码错误");
    ASSERT_TRUE(toast);
    // The text stands fully shown for the toast's 0.5 s, then fades out.
    EXPECT_EQ(toast->alpha(), 1.0);
    // 0.45 s is still inside the toast's 0.5 s, so it has not begun to fade. The next 0.4 s brings
    // the total to 0.85 s, past the fade.
    ui().advance(0.45);
    EXPECT_EQ(toast->alpha(), 1.0);
    ui().advance(0.4);
    EXPECT_FALSE(ui().find("用户名或密码错误"));
    EXPECT_FALSE(defaults().hasKey("UserId"));
    EXPECT_EQ(page->userPassTextField->text(), "wrong1");
    // Two seconds is longer than the closing delay, so a closing scheduled by mistake after a
    // refusal would show up here.
    ui().advance(2);
    EXPECT_TRUE(pageShown());
    EXPECT_EQ(opener->calls, 0);
}

// The function is static and needs no page, hence a plain TEST. The last two rows cover codes
// without a text, which give an empty string.
TEST(LoginErrorTexts, ByCode) {
    const std::pair<long long, const char*> table[] = {{-372, "账号已存在"},
                                                       {-371, "账号只能修改一次"},
                                                       {-343, "该手机号已绑定"},
                                                       {-241, "该账号已经存在"},
                                                       {-230, "验证码错误"},
                                                       {-110, "用户名或密码错误"},
                                                       {-999, ""},
                                                       {0, ""}};
    for (const auto& [code, textOf] : table)
        EXPECT_EQ(LoginViewViewController::getErrorStringWithCode(code), textOf) << code;
}

// One row of the table below: the whole reply as JSON, and whether a UserId must be stored after
// it.
struct CodeCase {
    const char* reply;
    bool loggedIn;
};

// Takes the presented page from LoginTest and adds the parameter, so each row runs against its own
// new page.
class LoginCodeTest : public LoginTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(LoginCodeTest, CodeIsComparedAsText) {
    svc.setCannedReply("110008", GetParam().reply);
    fill("anyone", "secret");
    ASSERT_TRUE(ui().tap(page->loginButton));
    settleRequests(0);
    // A stored UserId is the sign of a login here; the reply is streamed so that a failure names
    // its row.
    EXPECT_EQ(defaults().hasKey("UserId"), GetParam().loggedIn) << GetParam().reply;
}

// "00" equals zero as a number but not as text, so it must be refused, as must a reply without a
// code. The last row passes the code check and is stopped later, by storeIdentity, because its
// Data is empty.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoginCodeTest,
    ::testing::Values(CodeCase{"{\"Code\":0,\"Data\":[{\"UserId\":\"7\"}]}", true},
                      CodeCase{"{\"Code\":\"0\",\"Data\":[{\"UserId\":\"7\"}]}", true},
                      CodeCase{"{\"Code\":\"00\",\"Data\":[{\"UserId\":\"7\"}]}", false},
                      CodeCase{"{\"Data\":[{\"UserId\":\"7\"}]}", false},
                      // A success naming no account stores nothing and does not fail.
                      CodeCase{"{\"Code\":0,\"Data\":[]}", false}));

// The reply carries a different name, "Other", to show that the typed one wins. The id is read
// through description() because it is stored as it came, here as a number; the one-key test
// expects text instead.
TEST_F(LoginTest, LoginKeepsTheReplysUserIdAsGivenAndTheTypedName) {
    svc.setCannedReply("110008",
                       "{\"Code\":\"0\",\"Data\":[{\"UserId\":1234,\"UserName\":\"Other\"}]}");
    fill("typed-name", "secret");
    ASSERT_TRUE(ui().tap(page->loginButton));
    settleRequests(0);
    EXPECT_EQ(defaults().objectForKey("UserId").description(), "1234");
    EXPECT_EQ(defaults().stringForKey("NickNum"), "typed-name");
    // Fields missing from the reply remove their keys.
    EXPECT_FALSE(defaults().hasKey("NickName"));
    EXPECT_FALSE(credentials().has("Token"));
}

TEST_F(LoginTest, OneKeyEntryStoresTheNumericIdAsTextAndClosesOnTheAlertsButton) {
    svc.setCannedReply("11013",
                       "{\"Code\":\"0\",\"Data\":[{\"UserId\":1234,\"UserName\":\"u1234\","
                       "\"NickName\":\"n\",\"Token\":\"t\",\"LoginToken\":\"lt\"}]}");
    ASSERT_TRUE(ui().tap("一键进入"));
    settleRequests(0);
    const Value p = sent("11013")[0];
    EXPECT_TRUE(p["OrganId"].isNumber());
    EXPECT_EQ(p["DeviceId"].string(), "mexdhwpxkjpc");
    EXPECT_EQ(defaults().stringForKey("UserId"), "1234");
    EXPECT_EQ(defaults().stringForKey("NickNum"), "u1234");
    EXPECT_EQ(credentials().get("LoginToken"), "lt");
    ASSERT_TRUE(ui().exists("为了您的账户安全，请您及时修改您的账户及密码！"));
    // Three seconds without a tap is well past the one-second delay, which shows that closing
    // waits for the button. After the tap, 1.6 s covers the delay and the dismissal.
    ui().advance(3);
    EXPECT_TRUE(pageShown());
    ASSERT_TRUE(ui().tap("确定"));
    ui().advance(1.6);
    EXPECT_FALSE(pageShown());
    EXPECT_EQ(opener->calls, 1);
}

// The reply holds a token but no UserId. Nothing of it may be stored, so the id has to be checked
// before anything is written.
TEST_F(LoginTest, OneKeyReplyWithoutAUserIdIsNoLogin) {
    svc.setCannedReply("11013", "{\"Code\":0,\"Data\":[{\"UserName\":\"x\",\"Token\":\"t\"}]}");
    ASSERT_TRUE(ui().tap("一键进入"));
    settleRequests(0);
    EXPECT_FALSE(defaults().hasKey("UserId"));
    EXPECT_FALSE(credentials().has("Token"));
    EXPECT_FALSE(ui().exists("登录成功"));
}

// Typed keys are judged one by one, so "ab c" loses just its blank, while the paste is added whole
// at the end of the field.
TEST_F(LoginTest, FilterRefusesATypedBlankButNotAPasteAndStopsPasswordsAt15) {
    typeKeys(*page->userNameTextField, "ab c");
    EXPECT_EQ(page->userNameTextField->text(), "abc");
    EXPECT_TRUE(ui().exists("非法字符不可用"));
    paste(*page->userNameTextField, " d e");
    EXPECT_EQ(page->userNameTextField->text(), "abc d e");
    typeKeys(*page->userPassTextField, "中");
    EXPECT_EQ(page->userPassTextField->text(), "");
    // Of these 17 keys the first 15 are taken; f and g are refused.
    typeKeys(*page->userPassTextField, "0123456789abcdefg");
    EXPECT_EQ(page->userPassTextField->text(), "0123456789abcde");
    // The name already holds the 7 characters of "abc d e". Twenty more make 27, which shows that
    // the limit of 15 does not apply to it.
    typeKeys(*page->userNameTextField, "0123456789abcdefghij");
    EXPECT_EQ(AccountIdentity::textLength(page->userNameTextField->text()), 27u);
}

TEST_F(LoginTest, BackTellsTheOpenerToo) {
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    // 0.6 s is less than the one-second delay, so this also shows that back closes without it.
    ui().advance(0.6);
    EXPECT_FALSE(pageShown());
    EXPECT_EQ(opener->calls, 1);
}

TEST_F(LoginTest, ClosePageNotificationClosesASecondLater) {
    // Posts the literal name instead of the constant, so changing the constant's text would make
    // this test fail.
    platform::NotificationCenter::defaultCenter().postNotificationName("CLOSEPAGE");
    ui().advance(0.9);
    EXPECT_TRUE(pageShown());
    ui().advance(0.7);
    EXPECT_FALSE(pageShown());
    EXPECT_EQ(opener->calls, 1);
}

// Uses the base fixture, as the move needs no login page. Each token must both arrive in the
// credential store and leave the settings store.
TEST_F(AccountTest, TokensInTheSettingsStoreMoveToTheCredentialStore) {
    defaults().setObject(Value("tok"), "Token");
    defaults().setObject(Value("ltok"), "LoginToken");
    AccountIdentity::moveTokensToCredentialStore();
    EXPECT_FALSE(defaults().hasKey("Token"));
    EXPECT_FALSE(defaults().hasKey("LoginToken"));
    EXPECT_EQ(credentials().get("Token"), "tok");
    EXPECT_EQ(credentials().get("LoginToken"), "ltok");
}

}  // namespace
