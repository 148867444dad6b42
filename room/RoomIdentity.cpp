/*
 * Settles who the user is from saved settings: non-empty text under "UserId" means logged in, and
 * the other answers choose between the user's and the guest's keys by that one test.
 */
#include "room/RoomIdentity.h"

#include "platform/foundation/UserDefaults.h"

namespace RoomIdentity {
namespace {

std::string textOrEmpty(const char* key) {
    auto v = platform::UserDefaults::standardUserDefaults().objectForKey(key);
    if (v.isString()) return v.string();
    // A number saved under the key counts too, as its text.
    if (v.isNumber()) return v.description();
    return {};
}

}  // namespace

std::string userId() {
    return textOrEmpty("UserId");
}

bool isLoggedIn() {
    return !userId().empty();
}

std::string identity() {
    auto id = userId();
    return id.empty() ? textOrEmpty("TempUserId") : id;
}

std::string nickname() {
    return isLoggedIn() ? textOrEmpty("NickName") : textOrEmpty("TempUserName");
}

int32_t ownId() {
    return platform::Value(identity()).intValue();
}

}  // namespace RoomIdentity
