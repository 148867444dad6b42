// The stand-in's account requests as a client meets them over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

using testing::postRequest;

// Runs the account handlers end to end: each test starts a Service, posts JSON to its HTTP port
// and checks the parsed reply. The fixture's request returns the whole reply and its code only the
// "Code" text, which compares equal whether a handler sends text or a number. GoogleTest builds a
// new fixture for each test, so each has its own Service object. Within a test the order of
// requests matters, because later ones depend on what earlier ones stored.
class AccountHandlersTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }
    JsonDoc request(const std::string& code, const std::string& json) {
        JsonDoc reply;
        EXPECT_TRUE(postRequest(svc.ports().http, code, json, reply)) << code;
        return reply;
    }
    std::string code(const std::string& req, const std::string& json) {
        JsonDoc reply = request(req, json);
        return textOf(member(reply, "Code"));
    }
    Service svc;
};

TEST_F(AccountHandlersTest, LoginRegistrationAndTheOnceOnlyNameChange) {
    EXPECT_EQ(code("110008", R"({"UserName":"13800138001","Password":"bad"})"), "-110");
    JsonDoc ok = request("110008", R"({"UserName":"13800138001","Password":"abc123"})");
    ASSERT_EQ(textOf(member(ok, "Code")), "0");
    // textOf hides the JSON type, so the text form of the code needs a check of its own.
    EXPECT_TRUE(member(ok, "Code").IsString());
    EXPECT_EQ(textOf(member(ok["Data"][0], "UserId")), "100001");
    EXPECT_EQ(textOf(member(ok["Data"][0], "LoginToken")).size(), 32u);

    JsonDoc made = request("110007", R"({"UserName":"fresh-one","Password":"secret1"})");
    ASSERT_EQ(textOf(member(made, "Code")), "0");
    // The same request a second time must find the name taken.
    EXPECT_EQ(code("110007", R"({"UserName":"fresh-one","Password":"secret1"})"), "-241");
    const std::string id = textOf(member(made["Data"][0], "UserId"));

    // The refused name comes first on purpose: the next line shows that the failed try did not use
    // up the one change.
    EXPECT_EQ(code("110048", R"({"UId":")" + id + R"(","UserName":"13800138001"})"), "-372");
    EXPECT_EQ(code("110048", R"({"UId":")" + id + R"(","UserName":"renamed1"})"), "0");
    EXPECT_EQ(code("110048", R"({"UId":")" + id + R"(","UserName":"renamed2"})"), "-371");
    JsonDoc profile = request("110061", R"({"UId":")" + id + R"("})");
    EXPECT_EQ(textOf(member(profile["Data"][0], "OldUserName")), "fresh-one");
    EXPECT_EQ(textOf(member(profile["Data"][0], "UserName")), "renamed1");
}

// A profile holds a birthday only once one is stored.
TEST_F(AccountHandlersTest, ProfileBirthdayOnlyWhenStored) {
    JsonDoc made = request("110007", R"({"UserName":"no-birthday","Password":"secret1"})");
    ASSERT_EQ(textOf(member(made, "Code")), "0");
    const std::string id = textOf(member(made["Data"][0], "UserId"));
    const std::string uid = R"({"UId":")" + id + R"("})";
    // Runs before any birthday is written, so the member must be missing altogether, not present
    // as zero.
    EXPECT_FALSE(request("110061", uid)["Data"][0].HasMember("BrithDay"));
    EXPECT_EQ(code("110046", R"({"Id":")" + id + R"(","KeyEnum":"9","BrithDay":"946684800"})"),
              "0");
    JsonDoc profile = request("110061", uid);
    ASSERT_TRUE(profile["Data"][0].HasMember("BrithDay"));
    // The value was sent as a quoted string and must come back as a number.
    EXPECT_EQ(profile["Data"][0]["BrithDay"].GetInt64(), 946684800);
    // User 100001 is not created by this test; its birthday comes from the data the service starts
    // with.
    EXPECT_EQ(request("110061", R"({"UId":"100001"})")["Data"][0]["BrithDay"].GetInt64(),
              631123200);
}

TEST_F(AccountHandlersTest, SmsCodeComesFromTheControlInterface) {
    httplib::Client client("127.0.0.1", svc.ports().http);
    auto res = client.Post("/control/sms", R"({"code":"777777"})", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    // Ends inside the open "Code" string, so each request below adds its own code and the closing
    // quote and brace.
    const std::string reset =
        R"({"VerifyType":"2","Tool":"13800138001","NewPassword":"another1","Code":")";
    // The fixed fallback code must stop working once another code is set.
    EXPECT_EQ(code("110020", reset + R"(246810"})"), "-230");
    EXPECT_EQ(code("110020", reset + R"(777777"})"), "0");
    // Logging in with the new password shows that the recovery really stored it.
    EXPECT_EQ(code("110008", R"({"UserName":"13800138001","Password":"another1"})"), "0");
    // The phone is checked before the empty code, so an unbound number fails at the first step.
    EXPECT_EQ(code("110020", R"({"VerifyType":"2","Tool":"13999999999","Code":""})"), "-332");
}

}  // namespace
}  // namespace service
