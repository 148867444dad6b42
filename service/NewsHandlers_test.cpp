// The stand-in's news requests over a real socket: the news-flash pages, the finance
// calendar's days and their neighbours, the scoops and an article.
#include <gtest/gtest.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"

namespace service {
namespace {

// gtest builds a new fixture object for each test, so every test talks to its own freshly started
// Service.
class NewsRequestsTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running against a service that did not start.
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed
    // request the test goes on with whatever the reply holds.
    JsonDoc request(const std::string& code, const std::string& json) {
        JsonDoc reply;
        EXPECT_TRUE(testing::postRequest(svc.ports().http, code, json, reply)) << code;
        return reply;
    }
    // A missing or non-array list also counts as 0, so an expected 0 does not tell an empty page
    // from an absent list.
    static size_t listSize(const JsonDoc& reply) {
        const Json& list = member(member(reply, "Data"), "list");
        return list.IsArray() ? list.Size() : 0;
    }

    Service svc;
};

TEST_F(NewsRequestsTest, NewsFlashPageIndexAsTextOrNumber) {
    // Pages of four give 4, 2 and 0 entries, which means six items in all; the index is sent once
    // as text and then as numbers.
    EXPECT_EQ(listSize(request("160601", R"({"PageIndex":"1","PageSize":"4"})")), 4u);
    EXPECT_EQ(listSize(request("160601", R"({"PageIndex":2,"PageSize":"4"})")), 2u);
    EXPECT_EQ(listSize(request("160601", R"({"PageIndex":3,"PageSize":"4"})")), 0u);
}

TEST_F(NewsRequestsTest, CalendarDaysNameTheirNeighbours) {
    JsonDoc today = request("160602", R"({"PageIndex":1,"PageSize":"20","ChooseDay":0})");
    const Json& data = member(today, "Data");
    EXPECT_EQ(listSize(today), 5u);
    // ChooseDay 0 selects a day whose neighbours skip from 20141212 to 20141216, so they are days
    // with entries and not plain calendar arithmetic.
    EXPECT_EQ(intOf(member(data, "PreviousDay")), 20141212);
    EXPECT_EQ(intOf(member(data, "NextDay")), 20141216);
    JsonDoc next = request("160602", R"({"PageIndex":1,"PageSize":"20","ChooseDay":20141216})");
    EXPECT_EQ(listSize(next), 2u);
    EXPECT_EQ(intOf(member(member(next, "Data"), "NextDay")), 20141217);
    JsonDoc first = request("160602", R"({"PageIndex":1,"PageSize":"20","ChooseDay":20141212})");
    // The earliest day reports 0 for its missing neighbour.
    EXPECT_EQ(intOf(member(member(first, "Data"), "PreviousDay")), 0);
    EXPECT_EQ(listSize(request("160602", R"({"PageIndex":2,"PageSize":"20","ChooseDay":0})")), 0u);
    // A day that is not in the calendar still gets a reply, with an empty list and 0 as NextDay.
    JsonDoc unknown = request("160602", R"({"PageIndex":1,"PageSize":"20","ChooseDay":1})");
    EXPECT_EQ(listSize(unknown), 0u);
    EXPECT_EQ(intOf(member(member(unknown, "Data"), "NextDay")), 0);
}

TEST_F(NewsRequestsTest, ScoopsAndArticle) {
    JsonDoc page = request("160604", R"({"PageIndex":1,"PageSize":"20"})");
    // Fatal, because the next line indexes the first entry of the list.
    ASSERT_EQ(listSize(page), 5u);
    const std::string id = textOf(member(member(member(page, "Data"), "list")[0], "MengLiao_id"));
    JsonDoc article = request("160605", "{\"MengLiaoid\":\"" + id + "\"}");
    ASSERT_TRUE(member(article, "Data").IsArray());
    EXPECT_NE(textOf(member(member(article, "Data")[0], "Content")).find("<p>"), std::string::npos);
    // An id that matches no article is recognised by Data not being an array.
    EXPECT_FALSE(member(request("160605", R"({"MengLiaoid":"1"})"), "Data").IsArray());
}

}  // namespace
}  // namespace service
