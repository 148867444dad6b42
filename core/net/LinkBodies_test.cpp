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

}  // namespace
