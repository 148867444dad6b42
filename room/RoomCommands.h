// RoomCommands: the bodies of the control commands the live room sends in a 10005 packet:
// enter (kind "1", command "3"), leave ("1", "5") and like (1, 16). Each is a compact JSON
// envelope whose "Json" is a control text of three single-quoted pairs,
// {'key':'value','key':'value','key':'value'}. The room server splits that text at commas
// and colons, so quotes, commas and colons are taken out of the values first (a nickname
// cannot add or change pairs). Main thread.
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Value.h"

namespace RoomCommands {

inline constexpr int32_t kRoomPacketType = 10005;
inline constexpr int32_t kRoomSessionId = 1;

// The value as it may stand between single quotes: without ' " , and :.
[[nodiscard]] std::string controlValue(const std::string& value);
// {'k1':'v1','k2':'v2','k3':'v3'} with the values made safe.
[[nodiscard]] std::string controlText(const std::pair<std::string, std::string> (&pairs)[3]);

// The command bodies (UTF-8 bytes of the compact envelope). `roomId` is the room number text
// as the screen holds it; identity, nickname, user and time as the caller read them.
[[nodiscard]] platform::Bytes enterBody(const std::string& roomId, const std::string& identity,
                                        const std::string& nickname);
[[nodiscard]] platform::Bytes leaveBody(const std::string& roomId, const std::string& identity,
                                        const std::string& nickname);
[[nodiscard]] platform::Bytes likeBody(const std::string& roomId, const std::string& userId,
                                       const std::string& nowMillis);

// Sends a command body (or a chat package's JSON) on the main link as a 10005 packet on
// session 1.
void send(const platform::Bytes& body);

}  // namespace RoomCommands
