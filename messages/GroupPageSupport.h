// Small helpers the group pages share: the own id and nickname, ownership of a group entry,
// and sending a group-management request for the own user. Main thread.
#pragma once

#include <optional>
#include <string>

#include "messages/ManageGroupPackage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace GroupPages {

inline std::string ownId() {
    return platform::UserDefaults::standardUserDefaults().stringForKey("UserId");
}

inline std::optional<std::string> ownNick() {
    platform::Value v = platform::UserDefaults::standardUserDefaults().objectForKey("NickName");
    if (v.isString()) return v.string();
    return std::nullopt;
}

// The integer value of an entry's value (text or number).
inline int64_t integerOf(const platform::Value& v) {
    return v.isString() ? ManageGroupPackage::integerValue(v.string()) : v.integerValue();
}

inline bool isOwner(const platform::Dict& group) {
    return group &&
           integerOf(group->objectForKey("CreaterId")) == ManageGroupPackage::integerValue(ownId());
}

inline int32_t groupIdOf(const platform::Dict& group) {
    return group ? int32_t(integerOf(group->objectForKey("Id"))) : 0;
}

inline void send(int32_t type, const platform::Dict& group, const platform::Value& info) {
    ManageGroupPackage::sendManageGroupType(type, groupIdOf(group),
                                            int32_t(ManageGroupPackage::integerValue(ownId())),
                                            ownNick(), info);
}

}  // namespace GroupPages
