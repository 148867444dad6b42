#include "core/net/LinkBodies.h"

#include <gtest/gtest.h>

#include "core/net/UtilsPacket.h"

namespace {

platform::Bytes chatBody(const std::string& json) {
    platform::Bytes body = Utils::shortStringToBytes("1");
    const auto target = Utils::shortStringToBytes("2");
    const auto text = Utils::longStringToBytes(json);
    body.insert(body.end(), target.begin(), target.end());
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

// A system message's "AddTime" is in seconds and stored in milliseconds; a time past the
// 64-bit range is held at its end, never wrapped.
TEST(LinkBodiesChat, SystemTimesBecomeMillisecondsWithinRange) {
    const struct {
        const char* addTime;
        const char* stored;
    } cases[] = {
        {"1709681415", "1709681415000"},
        {"0", "0"},
        {"9223372036854775807", "9223372036854775000"},
        {"-9223372036854775808", "-9223372036854775000"},
        {"9223372036854776", "9223372036854775000"},
    };
    for (const auto& c : cases) {
        const auto row = LinkBodies::chatMessage(
            chatBody(std::string(R"({"AddTime":)") + c.addTime + R"(,"Content":"x"})"), true);
        ASSERT_TRUE(row) << c.addTime;
        EXPECT_EQ(row->createTime, c.stored) << c.addTime;
    }
    const auto chat =
        LinkBodies::chatMessage(chatBody(R"({"AddTime":9223372036854775807})"), false);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->createTime, "9223372036854775807");
}

// The received message's fields, the placeholders of line breaks and the category key.
TEST(LinkBodiesChat, ReceivedMessageFillsTheRow) {
    const auto row = LinkBodies::chatMessage(
        chatBody(R"({"UsersName":"Ann","UsersHeadImg":"http://h/1.png","AddTime":1709681415123,)"
                 R"("UsersId":7,"RoomId":"3001","status":1,"Pattern":2,"Content":"a@#$b^&*c",)"
                 R"("SoundUrl":"QU1S@#$","SoundLong":4,"catogry":5})"),
        false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userNickName, "Ann");
    EXPECT_EQ(row->userHeadUrl, "http://h/1.png");
    EXPECT_EQ(row->createTime, "1709681415123");
    EXPECT_EQ(row->userid, "7");
    EXPECT_EQ(row->roomId, "3001");
    EXPECT_EQ(row->isStatus, "1");
    EXPECT_EQ(row->isvoice, "2");
    EXPECT_EQ(row->content, "a\rb\nc");
    EXPECT_EQ(row->soundName, "QU1S\r");
    EXPECT_EQ(row->soundTime, "4");
    EXPECT_EQ(row->issend, "1");
    EXPECT_EQ(row->type, 8);
}

TEST(LinkBodiesChat, CategoryIsReadInLowerCaseOnly) {
    const struct {
        const char* json;
        int type;
    } cases[] = {
        {R"({"Content":"x","catogry":5})", 8},
        {R"({"Content":"x","Catogry":5})", 0},
        {R"({"Content":"x","catogry":4})", 0},
        {R"({"Content":"x"})", 0},
    };
    for (const auto& c : cases) {
        const auto row = LinkBodies::chatMessage(chatBody(c.json), false);
        ASSERT_TRUE(row) << c.json;
        EXPECT_EQ(row->type, c.type) << c.json;
    }
}

// Raw line breaks inside a string value are kept; those between the tokens are white space,
// so a message written over several lines is not lost.
TEST(LinkBodiesChat, RawLineBreaksKeepTheMessage) {
    const auto row = LinkBodies::chatMessage(
        chatBody("{\r\n  \"Content\": \"one\ntwo\r\",\n  \"UsersName\": \"a\\\"b\"\n}\n"), false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, "one\ntwo\r");
    EXPECT_EQ(row->userNickName, "a\"b");
}

// Counts that run past the body, an empty JSON or one that is not an object store nothing.
TEST(LinkBodiesChat, BodiesThatHoldNoMessage) {
    const platform::Bytes good = chatBody(R"({"Content":"x"})");
    ASSERT_TRUE(LinkBodies::chatMessage(good, false));
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(LinkBodies::chatMessage(std::span(good).first(n), false)) << n;
    }
    platform::Bytes longSender = good;
    longSender[1] = 0xFF;  // the first count runs past the body
    EXPECT_FALSE(LinkBodies::chatMessage(longSender, false));
    platform::Bytes longText = good;
    longText[6] = 0x7F;  // the JSON's 32-bit count
    EXPECT_FALSE(LinkBodies::chatMessage(longText, false));
    EXPECT_FALSE(LinkBodies::chatMessage(chatBody(""), false));
    EXPECT_FALSE(LinkBodies::chatMessage(chatBody("[1]"), false));
    EXPECT_FALSE(LinkBodies::chatMessage(chatBody("not json"), false));
}

}  // namespace
