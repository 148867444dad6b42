// RoomIdentity: who the user is in a live room: the settings key "UserId" when a user is
// logged in, else the guest identity "TempUserId"; the matching nickname is "NickName",
// else "TempUserName". Read afresh at every call. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace RoomIdentity {

[[nodiscard]] std::string userId();    // "UserId", or "" for a guest
[[nodiscard]] std::string identity();  // "UserId", else "TempUserId"
[[nodiscard]] std::string nickname();  // "NickName" when logged in, else "TempUserName"
[[nodiscard]] int32_t ownId();         // identity() read as a 32-bit integer
[[nodiscard]] bool isLoggedIn();

}  // namespace RoomIdentity
