// The stand-in's analyst, analyst-room and forecast requests over a real socket.
#include <gtest/gtest.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"

namespace service {
namespace {

// gtest builds a new fixture, and with it a new svc, for each test. Expected numbers such as the
// praise count of 7 therefore describe the data a service starts with.
class AnalystRequestsTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no request is sent to a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // The check is EXPECT because ASSERT needs a function returning void. After a failed post the
    // test goes on with whatever reply holds; the printed code tells which request failed.
    JsonDoc request(const std::string& code, const std::string& json) {
        JsonDoc reply;
        EXPECT_TRUE(testing::postRequest(svc.ports().http, code, json, reply)) << code;
        return reply;
    }
    // Gives 0 for an empty page and also for a reply without a "Data" array, so an expected 0 does
    // not tell the two apart.
    size_t rows(const std::string& code, const std::string& json) {
        JsonDoc reply = request(code, json);
        const Json& data = member(reply, "Data");
        return data.IsArray() ? data.Size() : 0;
    }
    long long code(const std::string& c, const std::string& json) {
        // The temporary reply lives until the end of this full expression, so intOf may still read
        // from it. Code that uses the member in a later statement must keep the reply in a
        // variable, as rows() does.
        return intOf(member(request(c, json), "Code"));
    }

    Service svc;
};

TEST_F(AnalystRequestsTest, FollowAndUnfollowShowInTheFollowedList) {
    // Asks the server again on each call, so every check sees the state after the last change.
    // This reply is itself the array, with no "Data" around it.
    auto followed = [&] {
        JsonDoc list = request("150060", R"({"OwnerId":"100002"})");
        std::vector<long long> ids;
        for (const auto& a : list.GetArray()) ids.push_back(intOf(member(a, "UId")));
        return ids;
    };
    EXPECT_TRUE(followed().empty());
    EXPECT_EQ(code("150075", R"({"OwnerId":"100002","AttentionId":"2005"})"), 0);
    EXPECT_EQ(followed(), std::vector<long long>{2005});
    // Twice is refused; unfollowing what is not followed too.
    EXPECT_EQ(code("150075", R"({"OwnerId":"100002","AttentionId":"2005"})"), 1);
    EXPECT_EQ(code("150095", R"({"OwnerId":"100002","AttentionId":"2005"})"), 0);
    EXPECT_TRUE(followed().empty());
    EXPECT_EQ(code("150095", R"({"OwnerId":"100002","AttentionId":"2005"})"), 1);
    EXPECT_EQ(code("150075", R"({"OwnerId":"","AttentionId":"2005"})"), 1);
}

TEST_F(AnalystRequestsTest, ProfileSquareAndRooms) {
    JsonDoc profile = request("110061", R"({"UId":"2004"})");
    // The size is asserted before element 0 is read, because rapidjson does not allow an index
    // beyond the end.
    ASSERT_EQ(member(profile, "Data").Size(), 1u);
    EXPECT_EQ(intOf(member(member(profile, "Data")[0], "UserSex")), 2);
    EXPECT_EQ(rows("110061", R"({"UId":"0"})"), 0u);

    JsonDoc popular = request("190390", R"({"Categroy":"2","PageIndex":"1"})");
    ASSERT_EQ(member(popular, "Data").Size(), 8u);
    EXPECT_EQ(intOf(member(member(popular, "Data")[0], "Id")), 2003);  // most fans
    // All 8 rows were on page 1, so the page after it is empty.
    EXPECT_EQ(rows("190390", R"({"Categroy":"2","PageIndex":"2"})"), 0u);
    EXPECT_EQ(rows("190390", R"({"Categroy":"1","PageIndex":"1","KeyQuery":"白银"})"), 2u);

    // Every room of analyst 2001; the ranking; one market; the rooms on air.
    EXPECT_EQ(rows("131190", R"({"PageIndex":1,"PageSize":"2000000","KeyQuery":"",
        "Category":"1,2,3","AnalystsId":"2001"})"),
              11u);
    EXPECT_EQ(rows("50523", R"({"PageIndex":1,"PageSize":"30","Flag":1})"), 30u);
    // Pages 1 and 3 give 30 and 20 rows: with a full page 2 the ranking holds 30 + 30 + 20 = 80.
    EXPECT_EQ(rows("50523", R"({"PageIndex":3,"PageSize":"30","Flag":1})"), 20u);
    EXPECT_EQ(rows("50521", R"({"PageIndex":1,"PageSize":"30","KeyQuery":"","MarketId":12})"), 17u);
    EXPECT_EQ(rows("50515", R"({"PageIndex":1,"PageSize":"30","KeyQuery":""})"), 30u);
    EXPECT_EQ(rows("50515", R"({"PageIndex":2,"PageSize":"30","KeyQuery":""})"), 2u);
}

TEST_F(AnalystRequestsTest, ForecastsPraiseAndComments) {
    // The request names no page size. Owner 2001 has 10 + 2 = 12 forecasts over two pages; owner
    // "0" has 5 on its second page.
    EXPECT_EQ(rows("190360", R"({"PageIndex":"1","OwnerId":"2001","OrganId":0})"), 10u);
    EXPECT_EQ(rows("190360", R"({"PageIndex":"2","OwnerId":"2001","OrganId":0})"), 2u);
    EXPECT_EQ(rows("190360", R"({"PageIndex":"2","OwnerId":"0","OrganId":0})"), 5u);
    JsonDoc one = request("190362", R"({"Id":"1"})");
    ASSERT_EQ(member(one, "Data").Size(), 1u);
    EXPECT_EQ(intOf(member(member(one, "Data")[0], "Praises")), 7);

    const char* praise = R"({"LiveYcId":"1","OwnerId":"100001","Type":"2","AddTime":"1"})";
    EXPECT_EQ(code("131123", praise), 0);
    EXPECT_EQ(code("131123", praise), 1);  // once per user
    JsonDoc after = request("190362", R"({"Id":"1"})");
    // One accepted and one refused praise move the count from 7 to 8, not to 9.
    EXPECT_EQ(intOf(member(member(after, "Data")[0], "Praises")), 8);

    JsonDoc posted =
        request("60095", R"({"ForecastId":"1","commentContent":"好","speakerId":"100001"})");
    // This request reports its result as the first element of "Data", 1 for stored and 0 for
    // refused, and not in "Code".
    EXPECT_EQ(intOf(member(posted, "Data")[0]), 1);
    JsonDoc empty =
        request("60095", R"({"ForecastId":"1","commentContent":"","speakerId":"100001"})");
    EXPECT_EQ(intOf(member(empty, "Data")[0]), 0);
    JsonDoc count = request("60096", R"({"ForecastId":"1"})");
    // Count and list are separate requests over the same comments, so both must come to 3 after
    // the accepted post and the refused one.
    EXPECT_EQ(intOf(member(member(count, "Data")[0], "DataCount")), 3);
    JsonDoc list = request("60097", R"({"ForecastId":"1","PageSize":"999999","PageIndex":"1"})");
    ASSERT_EQ(member(list, "Data").Size(), 3u);
    EXPECT_EQ(textOf(member(member(list, "Data")[2], "speakerName")), "稳健投资者");
}

}  // namespace
}  // namespace service
