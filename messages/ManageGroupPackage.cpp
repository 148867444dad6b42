/*
 * Sends group actions such as creating, inviting, removing or dissolving as JSON packets, and
 * turns the packets that come back into toasts, stored chat rows and notifications. An incoming
 * body is parsed once and then split by sender: the user's own id means the answer to an action of
 * theirs, any other id means news from another member. Both branches build their chat row through
 * the same function and change the message store before they notify the pages. No state is kept
 * here between calls; the user's id and nickname are read from the settings each time.
 */
#include "messages/ManageGroupPackage.h"

#include <cstdio>

#include "core/net/CommonObject.h"
#include "core/store/wines_model.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr double kToastSeconds = 2;

struct OwnToasts {
    const char* success;
    const char* failure;
};

// Indexed by Type - 1.
constexpr OwnToasts kOwnToasts[] = {
    {"创建群成功", "创建群失败"}, {"邀请发送成功,等待好友处理", "邀请失败"},
    {"踢人成功", "踢人失败"},     {"解散群成功", "解散群失败"},
    {"加入群成功", "加入群失败"}, {"拒绝成功", "拒绝失败"},
    {"退出成功", "退出失败"},
};

// Indexed by Type - 1 as well. The fourth entry is blank because a dissolved group wipes its
// conversation and returns before a row is built.
constexpr const char* kNoticeTexts[] = {"被邀请创建群", "邀请您加入群", "被踢除群", "",
                                        "接受邀请",     "拒绝邀请",     "退出群"};

// Guards the lookups in both tables: Type - 1 has to fall in 0 to 6, so a new type needs an entry
// in each table as well as a wider range here.
bool knownType(int32_t type) {
    return type >= kGroupCreate && type <= kGroupQuit;
}

std::string groupSetting(const char* key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key);
}

// Anything but a stored string gives nullopt, so the row's owner name stays unset rather than
// becoming an empty name.
std::optional<std::string> storedNick() {
    platform::Value v = platform::UserDefaults::standardUserDefaults().objectForKey("NickName");
    if (v.isString()) return v.string();
    return std::nullopt;
}

void announce(const char* name, platform::Value object) {
    platform::NotificationCenter::defaultCenter().postNotificationName(name, std::move(object));
}

// Fills only the first %@, so a format with two is passed through twice, left to right. A format
// without one comes back unchanged.
std::string replaceName(const char* format, const std::string& name) {
    std::string out = format;
    const auto at = out.find("%@");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

void ownResult(const std::shared_ptr<GroupInfo>& info, const std::string& self) {
    const int64_t outcome = ManageGroupPackage::integerValue(info->Info);
    // A missing Info also reads as outcome 0, so it is told apart here: without this check an
    // answer that carries no Info would count as a failure. Info "1" is a success and "0" a
    // failure, while a missing or empty Info shows no toast but still stores the row.
    const bool silent = info->Info.value_or("").empty();
    const bool failure = !silent && outcome < 1;
    if (knownType(info->Type) && !silent) {
        const OwnToasts& t = kOwnToasts[info->Type - 1];
        WDAlert::showAlertWithMessage(failure ? t.failure : t.success, kToastSeconds);
    }
    // Only these three types leave a row in the conversation, and they are the ones rowFor has an
    // own-result text for; a type added here needs a text there.
    const bool rowed =
        info->Type == kGroupCreate || info->Type == kGroupRemove || info->Type == kGroupAccept;
    std::shared_ptr<PrivateData> row;
    if (rowed && !failure) {
        row = std::make_shared<PrivateData>(ManageGroupPackage::rowFor(*info, true));
        (void)wines_model::shareObject()->insertOnePrivateMessage(*row, self);
    }
    // Observers run once the row is stored, so a page that reloads on the result sees it.
    announce(Notifications::ResultSuccess, platform::Value::object(info));
    // Accepting stores its row but does not announce it as a received message; ResultSuccess is
    // its only notification. That one is posted for failed outcomes too, so observers have to read
    // Info.
    if (row && info->Type != kGroupAccept)
        announce(Notifications::RecvMessage, platform::Value::object(row));
}

void notice(const std::shared_ptr<GroupInfo>& info, const std::string& self) {
    const std::string room = std::to_string(info->GroupId);
    const std::string name = info->GroupName.value_or("");
    // Info 2 marks the user as the one removed. With another value the removal concerns someone
    // else and goes on to become an ordinary notice row.
    const bool removedMe =
        info->Type == kGroupRemove && ManageGroupPackage::integerValue(info->Info) == 2;
    // The group is gone for this user, so the conversation is deleted instead of gaining a row.
    // The deletion comes before the notification so that a page reloading on it no longer finds
    // the old messages.
    if (removedMe || info->Type == kGroupDissolve) {
        std::string text =
            removedMe
                ? replaceName("您被踢出群组%@", name)
                : replaceName(replaceName("%@解散了群组%@", info->Nick.value_or("")).c_str(), name);
        WDAlert::showAlertWithMessage(text, kToastSeconds);
        wines_model::shareObject()->deletePrivateMessage(room, self).ignore();
        announce(Notifications::ResultSuccess, platform::Value::object(info));
        return;
    }
    auto row = std::make_shared<PrivateData>(ManageGroupPackage::rowFor(*info, false));
    (void)wines_model::shareObject()->insertOnePrivateMessage(*row, self);
    announce(Notifications::RecvMessage, platform::Value::object(row));
}

}  // namespace

int64_t ManageGroupPackage::integerValue(const std::optional<std::string>& text) {
    if (!text) return 0;
    return platform::Value(*text).integerValue();
}

std::string ManageGroupPackage::bodyFor(int32_t type, int32_t groupId, int32_t fromId,
                                        const std::optional<std::string>& fromNick,
                                        const platform::Value& info) {
    auto dict = platform::Dictionary::make({{"Type", type},
                                            {"GroupId", groupId},
                                            {"GroupName", ""},
                                            {"FromId", fromId},
                                            {"GroupImage", ""},
                                            {"Time", 0}});
    // Nick and Info are left out of the JSON altogether when absent, while the other keys are
    // always present with blank or zero values.
    if (fromNick) dict->setObject(platform::Value(*fromNick), "Nick");
    if (!info.isNone()) dict->setObject(info, "Info");
    auto text = platform::Json::writePretty(platform::Value(dict));
    return text ? text.value() : std::string();
}

void ManageGroupPackage::sendManageGroupType(int32_t type, int32_t groupId, int32_t fromId,
                                             const std::optional<std::string>& fromNick,
                                             const platform::Value& info) {
    // The span below only points into this string, so it has to stay a named local until send
    // returns.
    const std::string body = bodyFor(type, groupId, fromId, fromNick, info);
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    CommonObject::sharedInstance()->send(kPacketType, std::span<const uint8_t>(bytes, body.size()),
                                         1);
}

PrivateData ManageGroupPackage::rowFor(const GroupInfo& info, bool ownResult) {
    PrivateData row;
    char time[32];
    // Seconds become milliseconds by appending three zeros as text: 1700000000 gives
    // "1700000000000". That is 13 characters, the length from which the chat cell takes a time as
    // milliseconds and drops three digits.
    std::snprintf(time, sizeof time, "%lld000", static_cast<long long>(info.Time));
    row.createTime = time;
    row.isvoice = "1";
    row.roomId = std::to_string(info.GroupId);
    // The group stands in as the other party: its id, picture and name fill the fields that a
    // member's message fills with the member's own.
    row.userid = row.roomId;
    row.userHeadUrl = info.GroupImage;
    row.userNickName = info.GroupName;
    row.isStatus = "0";
    row.issend = "0";
    const std::string name = info.GroupName.value_or("");
    if (ownResult) {
        // Type 8 alone does not make a row a notice: the chat cell also draws type 8 rows as
        // ordinary bubbles, as its test does with a member's "大家好".
        row.type = 8;
        row.ownerId = static_cast<int32_t>(integerValue(groupSetting("UserId")));
        row.ownerName = storedNick();
        if (info.Type == kGroupCreate) row.content = replaceName("创建群：%@成功", name);
        if (info.Type == kGroupRemove) row.content = "踢人成功";
        if (info.Type == kGroupAccept) row.content = replaceName("加入群：%@成功", name);
    } else {
        row.type = info.Type;
        row.ownerId = info.FromId;
        row.ownerName = info.Nick;
        // An unknown type still gives a row, with empty content, instead of reading outside the
        // table.
        row.content = knownType(info.Type) ? kNoticeTexts[info.Type - 1] : "";
    }
    return row;
}

void ManageGroupPackage::groupInfoResult(std::span<const uint8_t> body) {
    auto parsed = platform::Json::parse(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    // A body that is not JSON, or whose top level is not a dictionary, is dropped without a toast,
    // row or notification.
    if (!parsed || !parsed.value().isDict()) return;
    auto info = GroupInfo::initWithDict(parsed.value().asDict());
    const std::string self = groupSetting("UserId");
    // The id is compared with FromId as a number but handed on as text, the form the message store
    // calls take.
    const int64_t own = integerValue(self);
    if (info->FromId == own) {
        ownResult(info, self);
    } else {
        notice(info, self);
    }
}
