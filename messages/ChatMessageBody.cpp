/*
 * Builds the bytes a chat message is sent as: the sender's id, the target's id, then the message
 * as JSON text. body joins the three, with the JSON taken from messageJson. The group flag sets
 * both the packet type and "Catogry", so the two agree.
 */
#include "messages/ChatMessageBody.h"

#include <charconv>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/Json.h"

namespace ChatMessageBody {

// Parsing stops at the first character that is not a digit: " 42a" gives 42. Text without a
// leading number, or one too large for 64 bits, gives 0.
int64_t integerOfId(const std::string& text) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    int64_t value = 0;
    const char* first = text.data() + start;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

platform::Dict messageJson(const Message& m) {
    const int64_t own = integerOfId(m.userId);
    return platform::Dictionary::make({
        {"UsersName", m.nickName},
        {"UsersHeadImg", m.headImage},
        {"AddTime", m.addTime},
        {"IsSync", 0},
        {"IsSend", 1},
        {"privateId", own},
        {"UsersId", own},
        {"RoomId", m.roomId},
        {"status", 1},
        {"Catogry", m.group ? 5 : 4},
        {"Pattern", m.voice ? 2 : 1},
        {"Content", m.content},
        {"SoundUrl", m.voice ? m.content : std::string()},
        {"SoundLong", m.voice ? m.soundLong : 0},
    });
}

platform::Bytes body(const Message& message, const std::string& targetId) {
    auto json = platform::Json::write(platform::Value(messageJson(message)));
    platform::Bytes out = Utils::shortStringToBytes(message.userId);
    // The target is normalised through the integer, so "007" is sent as "7"; the sender's id above
    // goes out unchanged.
    const auto target = Utils::shortStringToBytes(std::to_string(integerOfId(targetId)));
    const auto text = Utils::longStringToBytes(json.isOk() ? json.value() : std::string("{}"));
    out.insert(out.end(), target.begin(), target.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

int32_t packetType(const Message& message) {
    return message.group ? kGroupMessage : kPrivateMessage;
}

platform::Bytes userIdBody(const std::string& userId) {
    return Utils::longStringToBytes(userId);
}

}  // namespace ChatMessageBody
