// ManageGroupPackage: the group-management packet (type 10040) of the main link in both
// directions. Sending builds the JSON body of one operation (create, invite, remove,
// dissolve, accept, reject, quit) and writes it; receiving turns the server's answer to the
// user's own request into a toast and a group row, and another member's action into a
// pending notice row (or, for a removal of the user or a dissolved group, into a toast and
// the group's wiped history). Announces "ResultSuccess" (the GroupInfo) and "RecvMessage"
// (the stored PrivateData row). No state; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/store/GroupInfo.h"
#include "core/store/PrivateData.h"
#include "platform/foundation/Value.h"

// The operation of a group-management packet ("Type").
enum GroupManageType : int32_t {
    kGroupCreate = 1,
    kGroupInvite = 2,
    kGroupRemove = 3,
    kGroupDissolve = 4,
    kGroupAccept = 5,
    kGroupReject = 6,
    kGroupQuit = 7,
};

class ManageGroupPackage {
  public:
    static constexpr int32_t kPacketType = 10040;

    // Writes one request on the main link. `info` goes out with the JSON type it has (a
    // None value leaves the key out); a missing nickname leaves "Nick" out.
    static void sendManageGroupType(int32_t type, int32_t groupId, int32_t fromId,
                                    const std::optional<std::string>& fromNick,
                                    const platform::Value& info);
    // The same call's packet body: pretty-printed UTF-8 JSON.
    static std::string bodyFor(int32_t type, int32_t groupId, int32_t fromId,
                               const std::optional<std::string>& fromNick,
                               const platform::Value& info);
    // Handles one received 10040 body; a body that is not a JSON object is ignored.
    static void groupInfoResult(std::span<const uint8_t> body);

    // The value of the leading decimal integer of a text (blanks and one sign allowed),
    // 0 without one.
    static int64_t integerValue(const std::optional<std::string>& text);
    // The row of the message table a packet implies (own result or notice), content unset
    // where the operation has none.
    static PrivateData rowFor(const GroupInfo& info, bool ownResult);
};
