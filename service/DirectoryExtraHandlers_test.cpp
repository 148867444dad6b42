// The stand-in's call history, followed analysts' rooms, market groups, banner, organisation
// rooms and collecting requests over a real socket.
#include <gtest/gtest.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"

namespace service {
namespace {

// Each test starts its own service, so rooms collected in one test are not there in another. The
// helpers rows() and first() reduce a reply to one number for short comparisons.
class DirectoryExtraTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    JsonDoc request(const std::string& code, const std::string& json) {
        JsonDoc reply;
        EXPECT_TRUE(testing::postRequest(svc.ports().http, code, json, reply)) << code;
        return reply;
    }
    // A reply without a "Data" array also counts as 0 rows, so 0 alone does not tell an empty list
    // from a refusal.
    size_t rows(const std::string& code, const std::string& json) {
        JsonDoc reply = request(code, json);
        const Json& data = member(reply, "Data");
        return data.IsArray() ? data.Size() : 0;
    }
    // Gives -1 when there is no row, which keeps that case apart from the 0 and 1 that the
    // collecting requests answer.
    long long first(const std::string& code, const std::string& json) {
        JsonDoc reply = request(code, json);
        const Json& data = member(reply, "Data");
        return data.IsArray() && data.Size() > 0 ? intOf(data[0]) : -1;
    }

    Service svc;
};

// The history holds 25 calls: with 20 to a page, page 1 is full, page 2 has the remaining 5 and
// page 3 is empty but still a valid request.
TEST_F(DirectoryExtraTest, ListsArePaged) {
    // The robot's history as a user with access to the calls has it.
    const std::pair<const char*, size_t> calls[] = {
        {R"({"PageIndex":1,"PageSize":20,"roomId":"50005","robotId":"12","uId":"100001"})", 20},
        {R"({"PageIndex":2,"PageSize":20,"roomId":"50005","robotId":"12","uId":"100001"})", 5},
        {R"({"PageIndex":3,"PageSize":20,"roomId":"50005","robotId":"12","uId":"100001"})", 0},
    };
    for (const auto& [json, n] : calls) EXPECT_EQ(rows("90365", json), n) << json;
    // The history of no room's robot is refused.
    for (const char* json : {R"({"PageIndex":1,"PageSize":20,"roomId":"","robotId":"12"})",
                             R"({"PageIndex":1,"PageSize":20,"roomId":"50005"})"}) {
        // The whole reply is needed here, because rows() would turn the refusal into a plain 0.
        JsonDoc reply = request("90365", json);
        EXPECT_NE(intOf(member(reply, "Code")), 0) << json;
        EXPECT_FALSE(member(reply, "Data").IsArray()) << json;
    }
    EXPECT_GT(rows("50519", R"({"OwnerId":"100001","PageIndex":1,"PageSize":999999})"), 0u);
    EXPECT_EQ(rows("50519", R"({"OwnerId":"100002","PageIndex":1,"PageSize":999999})"), 0u);
    // The market ids are one comma-separated text. The row count is not the id count: two ids give
    // two rows, and so does the single id below.
    EXPECT_EQ(rows("50511", R"({"MarketId":"1003,1006"})"), 2u);
    EXPECT_EQ(rows("50511", R"({"MarketId":"1001"})"), 2u);
    EXPECT_EQ(rows("111001", R"({"PageIndex":1,"PageSize":50,"OrganId":0,"KeyQuery":""})"), 50u);
    JsonDoc banner = request("190710", R"({"DeviceType":1,"DisplayType":3})");
    ASSERT_TRUE(member(banner, "Data").IsArray());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(textOf(member(member(banner, "Data")[0], "PicUrl")).rfind("http://", 0), 0u);
}

TEST_F(DirectoryExtraTest, CollectingChangesTheCollectedRooms) {
    const char* who = R"({"OwnerId":"100002"})";
    // The count is compared with this starting value, so the test does not depend on how many
    // rooms the data lists at first.
    const size_t before = rows("50517", who);
    // The answer is 1 when the request changes something and 0 when the room is already collected.
    // The repeat adds no second row, hence before + 1 below; removing follows the same pattern.
    EXPECT_EQ(first("32232", R"({"roomId":30005,"investorId":"100002"})"), 1);
    EXPECT_EQ(first("32232", R"({"roomId":30005,"investorId":"100002"})"), 0);
    EXPECT_EQ(rows("50517", who), before + 1);
    EXPECT_EQ(first("32233", R"({"roomId":30005,"investorId":"100002"})"), 1);
    EXPECT_EQ(first("32233", R"({"roomId":30005,"investorId":"100002"})"), 0);
    EXPECT_EQ(rows("50517", who), before);
}

}  // namespace
}  // namespace service
