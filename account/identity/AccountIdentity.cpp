#include "account/identity/AccountIdentity.h"

#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace AccountIdentity {

namespace {

// The fixed device id of the account requests.
constexpr const char* kDeviceId = "mexdhwpxkjpc";

bool isAccountCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::size_t textLength(const std::string& text) {
    return Value(text).length();
}

bool filterAllows(const std::string& replacement) {
    if (textLength(replacement) != 1) return true;
    if (replacement.size() == 1 && isAccountCharacter(replacement[0])) return true;
    WDAlert::showAlertWithMessage("非法字符不可用", 2.0);
    return false;
}

bool lengthAllows(platform::TextRange range, const std::string& replacement, std::size_t limit) {
    return replacement.empty() || range.location < limit;
}

bool codeTextIsZero(const Value& code) {
    if (code.isString()) return code.string() == "0";
    if (!code.isNumber()) return false;
    return code.description() == "0";
}

platform::Dict loginParams(const std::string& name, const std::string& password) {
    return platform::Dictionary::make({{"DeviceId", Value(kDeviceId)},
                                       {"ClientType", Value("1000")},
                                       {"SysVersion", Value(Utils::systemVersion())},
                                       {"IMSI", Value("")},
                                       {"IP", Value(Utils::getIPAddress(true))},
                                       {"UserName", Value(name)},
                                       {"Password", Value(password)},
                                       {"AccoundType", Value("1")},
                                       {"InviteCodes", Value("")},
                                       {"BD_ChannelID", Value("")},
                                       {"BD_UserID", Value("")}});
}

bool storeIdentity(const Value& reply, const std::optional<std::string>& typedName) {
    const bool oneKey = !typedName;
    const Value& row = reply["Data"].objectAtIndex(0);
    if (!row.isDict()) return false;
    const Value& userId = row["UserId"];
    // A one-key reply without an id is no account (not user "0").
    if (oneKey && userId.isNil()) return false;
    auto& d = platform::UserDefaults::standardUserDefaults();
    auto& credentials = platform::CredentialStore::shared();
    auto text = [&](const char* field, const char* key) {
        const Value& v = row[field];
        if (v.isNil())
            d.removeObjectForKey(key);
        else
            d.setObject(v.isString() ? v : Value(v.description()), key);
    };
    auto secret = [&](const char* key) {
        const Value& v = row[key];
        if (v.isNil())
            (void)credentials.remove(key);
        else
            (void)credentials.set(key, v.isString() ? v.string() : v.description());
        d.removeObjectForKey(key);
    };
    if (typedName)
        d.setObject(Value(*typedName), "NickNum");
    else
        text("UserName", "NickNum");
    secret("Token");
    secret("LoginToken");
    text("NickName", "NickName");
    if (oneKey)
        d.setObject(Value(std::to_string(userId.integerValue())), "UserId");
    else if (!userId.isNil())
        d.setObject(userId.isString() ? userId : Value(userId.description()), "UserId");
    text("HeadImg", "UserHeadImage");
    d.synchronize();
    return true;
}

void moveTokensToCredentialStore() {
    auto& d = platform::UserDefaults::standardUserDefaults();
    bool changed = false;
    for (const char* key : {"Token", "LoginToken"}) {
        if (!d.hasKey(key)) continue;
        const Value v = d.objectForKey(key);
        if (!v.isNil() && platform::CredentialStore::shared().set(
                              key, v.isString() ? v.string() : v.description())) {
            d.removeObjectForKey(key);
            changed = true;
        } else if (v.isNil()) {
            d.removeObjectForKey(key);
            changed = true;
        }
    }
    if (changed) d.synchronize();
}

std::string getErrorStringWithCode(long long code) {
    switch (code) {
        case -372:
            return "账号已存在";
        case -371:
            return "账号只能修改一次";
        case -343:
            return "该手机号已绑定";
        case -241:
            return "该账号已经存在";
        case -230:
            return "验证码错误";
        case -110:
            return "用户名或密码错误";
        default:
            return "";
    }
}

}  // namespace AccountIdentity
