/*
 * Checks the bytes and JSON fields that ChatMessageBody produces, without a link or a screen. A
 * fixed message from hiFrom7 goes through body, packetType and Utils::packageWithBody and is
 * compared byte for byte; the later tests alter that message or the target id and look at single
 * fields. The expected JSON is written out as text, so a changed key order or number format fails
 * as surely as a wrong value.
 */
#include "messages/ChatMessageBody.h"

#include <gtest/gtest.h>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/Json.h"

namespace {

platform::Bytes bytesOf(std::initializer_list<uint8_t> head, const std::string& tail) {
    platform::Bytes out(head);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Leaves roomId, group, voice and soundLong at their defaults, so it is a private text message
// whose room is unknown. Tests that need another kind change their own copy.
ChatMessageBody::Message hiFrom7() {
    ChatMessageBody::Message m;
    m.userId = "7";
    m.nickName = "Ann";
    m.headImage = "http://h/7.png";
    m.addTime = 1700000000123;
    m.content = "hi";
    return m;
}

// User 7 says "hi" to user 57 before the room id is known: the whole 10013 packet.
TEST(ChatMessageBody, PrivateTextIsByteExact) {
    const std::string json =
        R"({"UsersName":"Ann","UsersHeadImg":"http://h/7.png","AddTime":1700000000123,)"
        R"("IsSync":0,"IsSend":1,"privateId":7,"UsersId":7,"RoomId":0,"status":1,"Catogry":4,)"
        R"("Pattern":1,"Content":"hi","SoundUrl":"","SoundLong":0})";
    // 0xD4 is 212, the last byte of the four-byte length expected below. If the literal is edited,
    // this stops the test before the body comparison gives a confusing mismatch.
    ASSERT_EQ(json.size(), 0xD4u);
    const auto body = ChatMessageBody::body(hiFrom7(), "57");
    EXPECT_EQ(body, bytesOf({0x00, 0x01, '7', 0x00, 0x02, '5', '7', 0x00, 0x00, 0x00, 0xD4}, json));
    EXPECT_EQ(ChatMessageBody::packetType(hiFrom7()), 10013);

    const auto packet = Utils::packageWithBody(body, 10013, 1);
    const platform::Bytes header = {0xCA, 0xFE, 0xBA, 0xBE, 0x01, 0x00, 0x00, 0x00,
                                    0x01, 0x00, 0x00, 0x00, 0xE7, 0x01, 0x00, 0x00,
                                    0x00, 0x00, 0xE7, 0x27, 0x1D, 0x00, 0x00};
    // The body is 3 + 4 + 4 + 212 = 223 bytes. The size has to match first, because the next line
    // takes 23 bytes from the packet's start.
    ASSERT_EQ(packet.size(), header.size() + body.size());
    EXPECT_EQ(platform::Bytes(packet.begin(), packet.begin() + 23), header);
}

// A voice message carries the Base64 text twice and its whole seconds; a group message is
// 10041 with "Catogry" 5 and the group's id as target and room.
TEST(ChatMessageBody, VoiceAndGroupFields) {
    auto m = hiFrom7();
    m.voice = true;
    m.content = "IyFBTVIK";
    m.soundLong = 3;
    m.group = true;
    m.roomId = 6001;
    const auto json = ChatMessageBody::messageJson(m);
    EXPECT_EQ(json->stringForKey("Content"), "IyFBTVIK");
    EXPECT_EQ(json->stringForKey("SoundUrl"), "IyFBTVIK");
    EXPECT_EQ((*json)["SoundLong"], platform::Value(3));
    EXPECT_EQ((*json)["Pattern"], platform::Value(2));
    EXPECT_EQ((*json)["Catogry"], platform::Value(5));
    EXPECT_EQ((*json)["RoomId"], platform::Value(6001));
    EXPECT_EQ(ChatMessageBody::packetType(m), 10041);
}

// The target is the decimal text of the id's integer value.
TEST(ChatMessageBody, TargetIsTheIdsIntegerValue) {
    // A leading zero is dropped, a leading space is skipped, reading stops at the first letter,
    // and text without digits gives "0".
    const struct {
        const char* id;
        const char* target;
    } cases[] = {{"057", "57"}, {" 12", "12"}, {"12abc", "12"}, {"abc", "0"}, {"", "0"}};
    for (const auto& c : cases) {
        const auto body = ChatMessageBody::body(hiFrom7(), c.id);
        // Offset 3 is where the target starts: the sender "7" takes a two-byte count and one byte.
        // A longer user id in hiFrom7 would move it.
        const auto target = Utils::byteToShortString(body, 3);
        ASSERT_TRUE(target) << c.id;
        EXPECT_EQ(platform::toString(*target), c.target) << c.id;
    }
    EXPECT_EQ(ChatMessageBody::userIdBody("100001"), bytesOf({0, 0, 0, 6}, "100001"));
}

}  // namespace
