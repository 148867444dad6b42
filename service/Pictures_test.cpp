// The stand-in's pictures: the addresses its replies carry, and what it serves there.
#include "service/Pictures.h"

#include <gtest/gtest.h>

#include "platform/render/Image.h"
#include "service/Service.h"
#include "service/TestPeer_test.h"

namespace service {
namespace {

// Every test gets its own started Service and reaches it over real HTTP, on the port the service
// reports. The tests take addresses out of JSON replies and fetch them, so reply and picture are
// checked together.
class PicturesTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a service that
    // did not start.
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // Returns the whole reply for the first page of two rooms, not a single row; the caller takes
    // "Data" from it.
    JsonDoc firstRoomRow() {
        JsonDoc reply;
        EXPECT_TRUE(testing::postRequest(svc.ports().http, "51521",
                                         R"({"PageIndex":"1","PageSize":"2"})", reply));
        return reply;
    }
    // The picture at an address of this stand-in; null when it is not served as one.
    platform::ImagePtr fetch(const std::string& url) {
        const std::string prefix = "http://127.0.0.1:" + std::to_string(svc.ports().http);
        // A non-fatal check, since the ASSERT macros return void and cannot be used in a function
        // that returns a value.
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
        httplib::Client client("127.0.0.1", svc.ports().http);
        // The client already holds host and port, so only the path is passed, such as
        // "/pictures/cover/30001.png".
        auto res = client.Get(url.substr(prefix.size()));
        // No answer and any status but 200 both come out as null, which lets the tests for refused
        // addresses use EXPECT_FALSE.
        if (!res || res->status != 200) return nullptr;
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        return platform::Image::fromData(reinterpret_cast<const uint8_t*>(res->body.data()),
                                         res->body.size());
    }

    Service svc;
};

TEST_F(PicturesTest, RoomRowsPointAtCoversAndHeadPicturesItServes) {
    JsonDoc reply = firstRoomRow();
    const Json& rows = member(reply, "Data");
    // Fatal, because rows[0] and rows[1] are both read below.
    ASSERT_EQ(rows.Size(), 2u);
    const Json& room = rows[0];
    const std::string liveId = textOf(member(room, "LiveId"));
    EXPECT_EQ(textOf(member(room, "RoomIco")), svc.pictureURL("cover", liveId));
    EXPECT_EQ(textOf(member(room, "AnalystHeadImg")),
              svc.pictureURL("avatar", textOf(member(room, "AnalystId"))));

    EXPECT_EQ(textOf(member(room, "AnalystOrgHeadImg")),
              svc.pictureURL("org", textOf(member(room, "OrganId"))));

    auto cover = fetch(textOf(member(room, "RoomIco")));
    auto other = fetch(textOf(member(rows[1], "RoomIco")));
    auto head = fetch(textOf(member(room, "AnalystHeadImg")));
    auto org = fetch(textOf(member(room, "AnalystOrgHeadImg")));
    // Stops before the size checks dereference a null picture.
    ASSERT_TRUE(cover && other && head && org);
    EXPECT_EQ(cover->pixelWidth(), 240);
    EXPECT_EQ(head->pixelWidth(), 160);
    EXPECT_EQ(org->pixelWidth(), 240);
    // Distinct per room: another colour at the same corner.
    EXPECT_NE(cover->bitmap().at(2, 2), other->bitmap().at(2, 2));
}

TEST_F(PicturesTest, NewAccountsGetAHeadPictureAndOddAddressesNothing) {
    JsonDoc reply;
    ASSERT_TRUE(testing::postRequest(svc.ports().http, "11013", R"({"DeviceId":"d1"})", reply));
    const std::string head = textOf(member(member(reply, "Data")[0], "HeadImg"));
    EXPECT_TRUE(fetch(head));
    const std::string base = "http://127.0.0.1:" + std::to_string(svc.ports().http);
    // Two separate refusals: "poster" is no known kind, and "a.b" has a dot, which an id may not
    // contain.
    for (const char* path : {"/pictures/poster/1.png", "/pictures/cover/a.b.png"})
        EXPECT_FALSE(fetch(base + path)) << path;
}

// Every event of the finance calendar names a flag the stand-in serves: the app's own
// picture of that country's flag.
TEST_F(PicturesTest, CalendarFlagsAreTheAppsFlagPictures) {
    // Counts the events compared, so that days with empty lists cannot let the test pass without
    // checking anything.
    int flags = 0;
    for (const char* day : {"20141212", "20141215", "20141216", "20141217"}) {
        JsonDoc reply;
        // The day is joined in without quotes, so it goes out as a number: "ChooseDay":20141212.
        ASSERT_TRUE(testing::postRequest(
            svc.ports().http, "160602",
            std::string(R"({"PageIndex":1,"PageSize":"20","ChooseDay":)") + day + "}", reply));
        for (const auto& event : member(member(reply, "Data"), "list").GetArray()) {
            const std::string url = textOf(member(event, "Flag"));
            // The two characters after the last slash: "/pictures/flag/xx.png" gives "xx".
            const std::string code = url.substr(url.rfind('/') + 1, 2);
            auto got = fetch(url);
            ASSERT_TRUE(got) << url;
            const platform::Bitmap want = platform::Image::named("flag-" + code)->bitmap();
            // Makes sure the app has a real flag for this code, or the pixels below would be
            // compared with a placeholder.
            ASSERT_FALSE(platform::Image::named("flag-" + code)->isPlaceholder()) << code;
            EXPECT_EQ(got->bitmap().pixels, want.pixels) << url;
            ++flags;
        }
    }
    EXPECT_GE(flags, 8);
    const std::string base = "http://127.0.0.1:" + std::to_string(svc.ports().http);
    EXPECT_FALSE(fetch(base + "/pictures/flag/xx.png"));  // no such flag: no picture
}

// The shop and the owned props carry picture addresses the stand-in serves.
TEST_F(PicturesTest, PropsHavePictures) {
    JsonDoc shop;
    ASSERT_TRUE(testing::postRequest(svc.ports().http, "32251",
                                     R"({"InvestorId":"100001","orgId":0})", shop));
    const Json& props = member(shop, "Data");
    // Non-empty is required, or the loop below would pass with no prop checked.
    ASSERT_TRUE(props.IsArray() && props.Size() > 0);
    for (const auto& prop : props.GetArray()) {
        const std::string thumb = textOf(member(prop, "thumb"));
        EXPECT_EQ(thumb, svc.pictureURL("prop", textOf(member(prop, "id"))));
        auto picture = fetch(thumb);
        ASSERT_TRUE(picture) << thumb;
        EXPECT_EQ(picture->pixelWidth(), 120);
    }
    JsonDoc owned;
    ASSERT_TRUE(testing::postRequest(svc.ports().http, "32249",
                                     R"({"InvestorId":"100001","orgId":0})", owned));
    ASSERT_TRUE(member(owned, "Data").IsArray() && member(owned, "Data").Size() > 0);
    EXPECT_TRUE(fetch(textOf(member(member(owned, "Data")[0], "thumb"))));
}

}  // namespace
}  // namespace service
