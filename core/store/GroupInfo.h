// One group row of the message database, or one group-management message.
// Built from a packet's dictionary by the messages screens and by
// wines_model::fetchGroupInfo. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

struct GroupInfo {
    int32_t Type = 0;  // operation of a group-management message, 8 for a stored group
    int32_t GroupId = 0;
    std::optional<std::string> GroupName;
    std::optional<std::string> GroupImage;
    int32_t FromId = 0;  // the member who sent it (stored group: its creator)
    std::optional<std::string> Nick;
    std::optional<std::string> Info;
    int64_t Time = 0;

    // Fills every field from the keys "Type", "GroupId", "GroupName",
    // "GroupImage", "FromId", "Nick", "Info", "Time"; a missing key gives 0 or
    // no text.
    static std::shared_ptr<GroupInfo> initWithDict(const platform::Dict& dict);
};

using GroupInfoPtr = std::shared_ptr<GroupInfo>;
