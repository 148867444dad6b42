#include "core/store/GroupInfo.h"

namespace {

// A text entry; a number is taken as its decimal text; anything else is no text.
std::optional<std::string> textFor(const platform::Dictionary& dict, std::string_view key) {
    const platform::Value& v = dict.objectForKey(key);
    if (v.isString()) return v.string();
    if (v.isInteger() || v.isReal()) return v.description();
    return std::nullopt;
}

}  // namespace

std::shared_ptr<GroupInfo> GroupInfo::initWithDict(const platform::Dict& dict) {
    auto info = std::make_shared<GroupInfo>();
    if (!dict) return info;
    info->Type = dict->intForKey("Type");
    info->GroupId = dict->intForKey("GroupId");
    info->GroupName = textFor(*dict, "GroupName");
    info->GroupImage = textFor(*dict, "GroupImage");
    info->FromId = dict->intForKey("FromId");
    info->Nick = textFor(*dict, "Nick");
    info->Info = textFor(*dict, "Info");
    info->Time = dict->integerForKey("Time");
    return info;
}
