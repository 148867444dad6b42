// Readers of the packet bodies that the main link turns into notifications or
// stored messages, and the room-message table of both links. Pure functions of
// the body bytes: they never read past the body. Used by CommonObject and
// TcpObject on the main thread (and by the fuzz targets).
//
// Body layouts (big-endian; short string = u16 count + bytes, long string = u32
// count + bytes):
//   10005 room message     UTF-8 JSON object ("SendKind", "SendCommand", ...)
//   10009-10013, 10041     short string sender id, short string target id,
//   chat / system message  long string JSON object of the message
//   10015 news flash       short string (unused), long string JSON
//   30001 picture          0: i64 (unused), 8: long string of length L (unused),
//                          12+L: i32 N, 16+L: N bytes of picture data
//   30002 hide picture     0: 8 bytes (unused), 8: long or short string JSON ("liveType")
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/store/PrivateData.h"
#include "platform/foundation/Value.h"

namespace LinkBodies {

// The body decoded as UTF-8 and parsed as JSON; None when it does not parse.
[[nodiscard]] platform::Value jsonOfBody(std::span<const uint8_t> body);
// A 10005 body as a mutable dictionary; nullptr when it is not a JSON object.
[[nodiscard]] platform::Dict roomMessage(std::span<const uint8_t> body);
// The notification a room message posts ("" for none). `secondLink` selects the
// second link's rows: kind 1 command 9 posts "INITPLAYNOW" there and command 10
// nothing; on the main link command 9 posts nothing and 10 "RecvVideoData".
[[nodiscard]] std::string roomNotificationName(int64_t kind, int64_t command, bool secondLink);
// The parsed JSON of a news-flash body; None when unreadable.
[[nodiscard]] platform::Value newsFlash(std::span<const uint8_t> body);
// The picture bytes of a 30001 body; nothing when the counts run past the body.
[[nodiscard]] std::optional<platform::Bytes> pictureData(std::span<const uint8_t> body);
// Whether a 30002 body asks to hide the picture ("liveType" 1).
[[nodiscard]] bool hidePicture(std::span<const uint8_t> body);
// The message row of a chat-message body (private or group; system messages
// with `system`), or nothing when the body holds no message.
[[nodiscard]] std::optional<PrivateData> chatMessage(std::span<const uint8_t> body, bool system);

}  // namespace LinkBodies
