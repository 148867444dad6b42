/*
 * Checks the Utils helpers with tables of inputs and expected results, plus properties where the
 * exact result depends on the machine or the font. The time test runs on a clock set by hand. The
 * list test works in a data folder of its own and points FL_RESOURCES_DIR at a resources folder it
 * builds, then puts the variable back.
 */
#include "core/util/UtilsSpare.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "BuildSettings.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/TextMeasure.h"

namespace {

TEST(UtilsSpare, PureTextOperations) {
    // halfBytes is the expected convertToInt result: "12" has two non-zero bytes, (2 + 1) / 2 = 1,
    // and "12a" has three, (3 + 1) / 2 = 2. The emoji becomes the units 0xD83D and 0xDE00, of
    // which three bytes are non-zero, so it counts 2.
    struct Case {
        std::string text;
        bool pureInt;
        bool userName;
        int halfBytes;
    };
    const Case cases[] = {
        {"12", true, false, 1},   {"-3", true, false, 1},  {" 42", true, false, 2},
        {"12a", false, true, 2},  {"", false, true, 0},    {"-ab", false, false, 2},
        {"_ab", false, false, 2}, {"ab_", false, true, 2}, {"中文", false, true, 2},
        {"a中", false, true, 2},  {"+", false, true, 1},   {"\xF0\x9F\x98\x80", false, true, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::isPureInt(c.text), c.pureInt) << c.text;
        EXPECT_EQ(Utils::parseUserName(c.text), c.userName) << c.text;
        EXPECT_EQ(Utils::convertToInt(c.text), c.halfBytes) << c.text;
    }
}

TEST(UtilsSpare, EncodingsAndDigests) {
    const std::pair<std::string, std::string> escapes[] = {
        {"abc-._~09", "abc-._~09"},
        {"a b&c=d/e?f#g", "a%20b%26c%3Dd%2Fe%3Ff%23g"},
        {"中", "%E4%B8%AD"},
        {"+:@!$'()*,;[]%", "%2B%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D%25"},
    };
    for (const auto& [in, out] : escapes) EXPECT_EQ(Utils::URLencode(in), out) << in;

    // The scrambled id is URL-safe, differs per id and is not the id in clear.
    const std::string a = Utils::encryptId(12345), b = Utils::encryptId(12346);
    // The two ids differ in their last byte alone, 0x39 against 0x3A; mixing both with the same
    // key byte keeps them apart.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find("12345"), std::string::npos);
    EXPECT_EQ(a.find_first_of("+/= "), std::string::npos);

    EXPECT_EQ(Utils::likeDeviceIdOf("AA:BB:CC:DD:EE:FF"),
              platform::Crypto::md5Hex("AA:BB:CC:DD:EE:FF"));
    // Only the length is checked, since the address differs by machine. An MD5 text has 32 digits
    // with or without a wireless interface.
    EXPECT_EQ(Utils::likeDeviceId().size(), 32u);
    EXPECT_EQ(Utils::resultWXES_signatureClientid("c1"),
              platform::Crypto::md5Hex(std::string("c1") + FL_WXES_SIGNATURE_SECRET));
    EXPECT_FALSE(Utils::checkImageExist("top_bg", "png"));
    EXPECT_EQ(Utils::parseTextLink("@a #t# [笑]"), "@a #t# [笑]");
    EXPECT_FALSE(Utils::isRunningOniPad());
}

TEST(UtilsSpare, TimeLeftAndClientId) {
    platform::TestLoop loop;
    // calcOverTime and resultClientId read this clock, so it has to be set before they are called.
    loop.clock().setUnixTime(1'000'000);
    // Seconds ahead of the clock, chosen on both sides of each limit: 59 and 60, 3599 and 3600,
    // 86399 and 86400.
    const std::pair<int64_t, std::string> cases[] = {
        {-5, "-1"},        {0, "-1"},      {59, "-1"},
        {60, "1分"},       {3599, "59分"}, {3600, "1小时"},
        {86399, "23小时"}, {86400, "1天"}, {3 * 86400 + 5, "3天"},
    };
    for (const auto& [ahead, text] : cases) {
        EXPECT_EQ(Utils::calcOverTime(std::to_string(1'000'000 + ahead)), text) << ahead;
    }
    EXPECT_EQ(Utils::resultClientId(), "1000000");
}

TEST(UtilsSpare, CutStringToWidth) {
    const platform::Font font = platform::Font::system(14);
    const std::string text = "一二三四五六七八九十";
    // Limits are taken from the measured width and not written as numbers, so the test holds for
    // whatever font is in use.
    const double full = platform::TextMeasure::size(text, font).width;
    EXPECT_EQ(Utils::cutString(text, full + 1), text);
    const std::string cut = Utils::cutString(text, full / 2);
    // Stops the test here on a shorter text, because cut.size() - 2 would wrap around below.
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
    EXPECT_LE(platform::TextMeasure::size(cut, font).width, full / 2);
    // Searching backwards from position 0 can match only at the start, so this says that the part
    // before ".." is a prefix of the text.
    EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 2), 0), 0u);
}

TEST(UtilsSpare, LikeListFile) {
    // Must exist before the first path is asked for: the checks that follow need a documents
    // folder without the file.
    platform::TestDataDir dir;
    EXPECT_EQ(Utils::getPlistPath(), platform::Paths::documents() + "/MYLike.plist");
    EXPECT_FALSE(Utils::isPlistFileExists());
    EXPECT_FALSE(Utils::getMyLikeList());

    // initPlist copies the resource only when the documents folder has none.
    const std::string resources = dir.path() + "/bundle";
    ASSERT_TRUE(platform::Files::createDirectories(resources));
    auto list = platform::Array::make();
    list->addObject(platform::Value("7"));
    ASSERT_TRUE(
        platform::PropertyList::writeFile(platform::Value(list), resources + "/MYLike.plist")
            .isOk());
    const char* previous = std::getenv("FL_RESOURCES_DIR");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = previous ? previous : "";
    ::setenv("FL_RESOURCES_DIR", resources.c_str(), 1);
    Utils::initPlist();
    ASSERT_TRUE(Utils::isPlistFileExists());
    // Ends the test on a null list before count() is called through it.
    ASSERT_TRUE(Utils::getMyLikeList());
    EXPECT_EQ(Utils::getMyLikeList()->count(), 1u);

    // Saving writes an empty list whatever it is given; initPlist then leaves it.
    Utils::saveMyLikeList(list);
    EXPECT_EQ(Utils::getMyLikeList()->count(), 0u);
    Utils::initPlist();
    EXPECT_EQ(Utils::getMyLikeList()->count(), 0u);
    // A variable that was not set has to be removed, not set to empty, since resourcesDirectory
    // treats the two differently.
    if (previous) {
        ::setenv("FL_RESOURCES_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("FL_RESOURCES_DIR");
    }
}

}  // namespace
