/*
 * Checks the file name, time, text, folder, profile, address and picture helpers against fixed
 * expected values. The time tests share a fixture that pins the device time zone and owns a test
 * loop; setting that loop's clock moves the current time the helpers read. The other tests need no
 * fixed time and create a data folder or UI scope of their own where they use one.
 */
#include "core/util/PCUntilities.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"

namespace {

// Turns wall-clock fields in a named zone into seconds since 1970, so the test inputs do not
// depend on the device zone.
double at(const char* zone, int y, int mo, int d, int h, int mi, int s = 0) {
    platform::DateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    return platform::Dates::fromComponents(c, zone);
}

// Pins the device zone so that local-time texts can be compared with fixed strings. The zone is
// set through a static function and not on the fixture, so TearDown has to set it again or
// Shanghai would carry over to later tests.
class PCUntilitiesTime : public ::testing::Test {
  protected:
    void SetUp() override { platform::Dates::setDeviceTimeZoneForTesting("Asia/Shanghai"); }
    void TearDown() override { platform::Dates::setDeviceTimeZoneForTesting(""); }
    platform::TestLoop loop_;
};

}  // namespace

TEST_F(PCUntilitiesTime, FileNameIsTheLocalDateAndTime) {
    loop_.clock().setUnixTime(at("Asia/Shanghai", 2014, 12, 31, 23, 59, 58));
    EXPECT_EQ(PCUntilities::GetFileName(), "20141231235958");
    loop_.clock().setUnixTime(at("Asia/Shanghai", 2015, 1, 1, 0, 0, 1));
    EXPECT_EQ(PCUntilities::GetFileName(), "20150101000001");
    // The first eight characters are the date alone, which callers cut out as today's date.
    EXPECT_EQ(PCUntilities::GetFileName().substr(0, 8), "20150101");
}

TEST_F(PCUntilitiesTime, DateTexts) {
    // One minute past midnight in UTC is 08:01 in Shanghai, so a helper that formatted in UTC
    // would fail the next check.
    std::string t = std::to_string(static_cast<int64_t>(at("UTC", 2015, 1, 1, 0, 1)));
    EXPECT_EQ(PCUntilities::timeViewHours(t), "2015-01-01 08:01");
    EXPECT_EQ(PCUntilities::timeView(t), "2015-01-01");
    // The fraction .9 is cut off, not rounded up.
    EXPECT_EQ(PCUntilities::timeSim(1420070460.9), "1420070460");
}

TEST_F(PCUntilitiesTime, TimeAgoVariant) {
    // Each row holds year, month, day, hour, minute and second of a past time, with one row for
    // each of the six text forms.
    struct Case {
        int t[6];
        const char* expected;
    } cases[] = {
        {{2015, 6, 10, 11, 59, 30}, "刚刚"},    {{2015, 6, 10, 11, 55, 0}, "5分钟前"},
        {{2015, 6, 10, 8, 5, 0}, "今天 08:05"}, {{2015, 6, 9, 8, 5, 0}, "昨天 08:05"},
        {{2015, 6, 1, 8, 5, 0}, "6-1 08:05"},   {{2015, 4, 1, 8, 5, 0}, "2015-4-1"},
    };
    // Every row is measured from noon on 10 June 2015: 11:55 is 5 minutes back, 1 June is 9 days
    // back, and 1 April is over two months back, which drops the clock time.
    loop_.clock().setUnixTime(at("Asia/Shanghai", 2015, 6, 10, 12, 0));
    for (const auto& c : cases) {
        double t = at("Asia/Shanghai", c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5]);
        EXPECT_EQ(PCUntilities::calcCreateTime(std::to_string(static_cast<int64_t>(t))),
                  c.expected);
    }
}

TEST(PCUntilities, TextHelpers) {
    EXPECT_EQ(PCUntilities::smartURLForString(std::string("  example.com/a ")),
              "http://example.com/a");
    // The scheme is matched in any case but handed back as typed.
    EXPECT_EQ(PCUntilities::smartURLForString(std::string("HTTPS://x.y")), "HTTPS://x.y");
    EXPECT_FALSE(PCUntilities::smartURLForString(std::string("ftp://x.y")));
    EXPECT_FALSE(PCUntilities::smartURLForString(std::string("   ")));
    EXPECT_FALSE(PCUntilities::smartURLForString(std::nullopt));
    EXPECT_EQ(PCUntilities::getBaseNameByURl(std::string("http://a/b/c.amr")), "c.amr");
    EXPECT_EQ(PCUntilities::getBaseNameByURl(std::string("name")), "name");
    EXPECT_EQ(PCUntilities::getBaseNameByURl(std::nullopt), "");
    EXPECT_EQ(PCUntilities::convertToInt("ab1"), 3);
    // U+4E2D and U+6587 have no zero byte, so each counts 2.
    EXPECT_EQ(PCUntilities::convertToInt("中文"), 4);
    EXPECT_EQ(PCUntilities::convertToInt("一"), 1);  // U+4E00: its low byte is zero
    EXPECT_EQ(PCUntilities::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(PCUntilities::trimString(" \t a b \r\n"), "a b");
    std::string uuid = PCUntilities::getUUID();
    // An assertion that ends the test, because the next check indexes into the text.
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid[8], '-');
    // Finding none of these letters shows that the hex digits are upper-case.
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(uuid, PCUntilities::getUUID());
}

TEST(PCUntilities, FoldersAndProfile) {
    platform::TestDataDir dir;
    EXPECT_EQ(PCUntilities::getDocumentFolder(), platform::Paths::documents());
    EXPECT_EQ(PCUntilities::getFilePathLocal("a.mp4", "v", 1),
              platform::Paths::documents() + "/Videos/v_a.mp4");
    EXPECT_EQ(PCUntilities::getFilePathLocal("a.png", "c", 0),
              platform::Paths::documents() + "/Covers/c_a.png");
    std::string path = platform::Paths::documents() + "/x.bin";
    // The refused write comes first, on the same path, so the file found below comes from the
    // second call.
    EXPECT_FALSE(PCUntilities::saveData(std::nullopt, path));
    EXPECT_TRUE(PCUntilities::saveData(platform::Bytes{1, 2}, path));
    EXPECT_TRUE(PCUntilities::isExsitFile(path));

    // The profile leaves out several keys on purpose of the checks below: "NotifySoundOn" is
    // absent and must still be stored as "0".
    PCUntilities::saveUserMessage(platform::Dictionary::make(
        {{"Token", "secret"}, {"UId", "5"}, {"NickName", "nick"}, {"UserSex", "1"}}));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.stringForKey("USER_ID"), "5");
    EXPECT_EQ(defaults.stringForKey("USER_NICKNAME"), "nick");
    EXPECT_EQ(defaults.stringForKey("UserSex"), "1");
    EXPECT_EQ(defaults.stringForKey("NotifySoundOn"), "0");
    // The token must not appear in the settings under either its profile name or its credential
    // name.
    EXPECT_FALSE(defaults.hasKey("USER_TOKEN"));
    EXPECT_FALSE(defaults.hasKey("Token"));
    EXPECT_EQ(platform::CredentialStore::shared().get("USER_TOKEN"), "secret");
}

TEST(PCUntilities, SpareRemoteAddressAndPicture) {
    platform::UiTestScope scope;
    const std::string host = std::string("http://") + FL_FILE_SERVER_HOST + ":7999/qoruBook/";
    // Each inner pair is name, then alias, the order of the arguments; the address has them the
    // other way round.
    const std::pair<std::pair<std::string, std::string>, std::string> addresses[] = {
        {{"a.png", "book1"}, host + "book1/a.png"},
        {{"../x", "b"}, host + "b/..%2Fx"},
        {{"a b", ".."}, host + "%2E%2E/a%20b"},
    };
    for (const auto& [args, want] : addresses)
        EXPECT_EQ(PCUntilities::getFilePathRemote(args.first, args.second), want);

    // Width and height differ, so a decoded picture with its sides swapped would fail the width
    // check.
    platform::Surface surface(3, 2, 1.0);
    surface.clear(platform::Color(0, 0, 1, 1));
    const std::string base64 = platform::Base64::encode(platform::Bytes(surface.encodePng()));
    auto picture = PCUntilities::string2Image(base64);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap().width, 3);
    // The first text has characters outside the Base64 alphabet; the second is valid Base64 whose
    // bytes are no picture, so it reaches the image decoder.
    EXPECT_FALSE(PCUntilities::string2Image("not base64!"));
    EXPECT_FALSE(PCUntilities::string2Image(platform::Base64::encode(std::string_view("text"))));
}
