// ChatMessageBody: the packet bodies the chat screen writes on the main link: one private
// (10013) or group (10041) message, and the identify (10001) and fetch-stored (10012) pair
// sent when a chat opens. The main link reads the same message body on its receive path
// (LinkBodies::chatMessage). Pure functions; main thread.
//
// Message body (big-endian; short string = u16 count + UTF-8, long string = u32 count +
// UTF-8, no terminating zero):
//   short string  sender id: the own "UserId"
//   short string  target id: decimal text of the peer's (10013) or group's (10041) id
//   long string   the message JSON, compact:
//     "UsersName" text, "UsersHeadImg" text, "AddTime" ms, "IsSync" 0, "IsSend" 1,
//     "privateId" own id, "UsersId" own id, "RoomId" room or group id (0 while unknown),
//     "status" 1, "Catogry" 4 private / 5 group, "Pattern" 1 text / 2 voice,
//     "Content" text or Base64 AMR, "SoundUrl" "" or the same Base64, "SoundLong" seconds
// Identify and fetch body: long string of the own "UserId".
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace ChatMessageBody {

inline constexpr int32_t kIdentify = 10001;
inline constexpr int32_t kFetchStored = 10012;
inline constexpr int32_t kPrivateMessage = 10013;
inline constexpr int32_t kGroupMessage = 10041;

struct Message {
    std::string userId;     // the own "UserId"
    std::string nickName;   // the own "NickName"
    std::string headImage;  // the own "UserHeadImage"
    int64_t addTime = 0;    // milliseconds since 1970
    int64_t roomId = 0;     // 0 while the private conversation's room id is unknown
    bool group = false;
    bool voice = false;
    std::string content;    // the text, or the Base64 text of the AMR file
    int32_t soundLong = 0;  // whole seconds of a voice message
};

// The integer value of a decimal id text (leading digits; 0 when there are none).
[[nodiscard]] int64_t integerOfId(const std::string& text);
// The message JSON object, keys in the order above.
[[nodiscard]] platform::Dict messageJson(const Message& message);
// The whole body for the peer or group `targetId`.
[[nodiscard]] platform::Bytes body(const Message& message, const std::string& targetId);
// 10013 or 10041.
[[nodiscard]] int32_t packetType(const Message& message);
// The body of the identify and fetch packets.
[[nodiscard]] platform::Bytes userIdBody(const std::string& userId);

}  // namespace ChatMessageBody
