// The room's control command bodies, byte for byte.
#include "room/RoomCommands.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "core/net/UtilsPacket.h"

namespace {

// Comparing as strings lets a failed check print readable JSON.
std::string text(const platform::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The domain comes from the build settings, so the expected bodies follow whichever one the build
// uses.
const std::string kCommandDomain = FL_ROOM_DOMAIN;

// Pins the key order, the absence of spaces, the quoted numbers and the Chinese nickname written
// as raw UTF-8 instead of escapes. The single quotes inside "Json" need no escaping either.
TEST(RoomCommands, EnterBodyOfGuestAndUserIsExactCompactJson) {
    EXPECT_EQ(text(RoomCommands::enterBody("50001", "900001", "游客900001")),
              R"({"MsgId":"0","SendKind":"1","SendCommand":"3","RoomNumber":"50001","Domain":")" +
                  kCommandDomain +
                  R"(","Json":"{'identity':'3','account':'900001','nickname':'游客900001'}"})");
    EXPECT_EQ(text(RoomCommands::enterBody("50002", "1001", "老王")),
              R"({"MsgId":"0","SendKind":"1","SendCommand":"3","RoomNumber":"50002","Domain":")" +
                  kCommandDomain +
                  R"(","Json":"{'identity':'3','account':'1001','nickname':'老王'}"})");
}

// Leave puts identity last where enter puts it first, and like writes its three leading fields as
// bare numbers.
TEST(RoomCommands, LeaveAndLikeBodies) {
    EXPECT_EQ(text(RoomCommands::leaveBody("50001", "900001", "游客900001")),
              R"({"MsgId":"0","SendKind":"1","SendCommand":"5","RoomNumber":"50001","Domain":")" +
                  kCommandDomain +
                  R"(","Json":"{'account':'900001','nickname':'游客900001','identity':'3'}"})");
    EXPECT_EQ(text(RoomCommands::likeBody("50001", "1001", "1700000000123")),
              R"({"MsgId":0,"SendKind":1,"SendCommand":16,"RoomNumber":"50001","Domain":")" +
                  kCommandDomain +
                  R"(","Json":"{'opttype':'1','operatorId':'1001','opttime':'1700000000123'}"})");
}

TEST(RoomCommands, ValuesCannotAddPairsToTheControlText) {
    // In the first case the nickname tries to close its quote and open a second identity pair;
    // without its quotes, comma and colon it shrinks to the plain text aidentity1.
    struct Case {
        const char* nickname;
        const char* written;
    } cases[] = {
        {"a','identity':'1", "aidentity1"},
        {"x,y:z", "xyz"},
        {"say \"hi\"", "say hi"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::pair<std::string, std::string> pairs[3] = {
            {"identity", "3"}, {"account", "7"}, {"nickname", c.nickname}};
        EXPECT_EQ(RoomCommands::controlText(pairs),
                  std::string("{'identity':'3','account':'7','nickname':'") + c.written + "'}")
            << c.nickname;
    }
}

TEST(RoomCommands, PacketIsType10005OnSession1) {
    auto body = RoomCommands::enterBody("50001", "1", "n");
    auto bytes =
        Utils::packageWithBody(body, RoomCommands::kRoomPacketType, RoomCommands::kRoomSessionId);
    // This is an ASSERT because the reads below index into the packet and must not run on a short
    // one.
    ASSERT_EQ(bytes.size(), Utils::kClientHeaderLength + body.size());
    EXPECT_EQ(bytes[4], 1);                                                          // data command
    // The session is four bytes and the type two, both with the highest byte first; the body is
    // expected from offset 23.
    EXPECT_EQ((bytes[5] << 24) | (bytes[6] << 16) | (bytes[7] << 8) | bytes[8], 1);  // session
    EXPECT_EQ((bytes[19] << 8) | bytes[20], 10005);
    EXPECT_TRUE(std::equal(body.begin(), body.end(), bytes.begin() + 23));
}

}  // namespace
