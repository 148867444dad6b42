// The account requests. The users are data("users") (id, name, nickname, head picture, sex);
// what only the account needs (password, bound phone, birthday, interests, style, the old
// name after a change) is data("accounts")["Users"][id], and the SMS code every message
// carries is data("accounts")["SmsCode"] (setSmsCode, /control/sms).
// 110008 login ("UserName", "Password"): -110 on a wrong pair; Data [identity].
// 110007 registration: -241 for a name in use; a new user, Data [identity].
// 110020 recovery ("VerifyType" 2): empty "Code" sends a code to the bound "Tool" (-332 when
//   no user has that phone); else the code (-230) and "NewPassword" set the password.
// 110024 binding ("VerifyType" 1, "OwnerId"): empty "Code" sends a code (-343 when the
//   phone is bound already); else the code binds "Tool" to the owner.
// 110026 password change ("UserId", "OldPassword", "NewPassword"): -381 on a wrong old one.
// 110061 profile ("UId"; an analyst's profile row when the id is an analyst's); 110046 one field ("Id", "KeyEnum" 3/6/9/14/16 and its key);
// 110047 head picture ("UId", "HeadImg" Base64 JPEG/PNG), stored and served as an avatar;
// 110048 account name ("UId", "UserName"): once only (-371), -372 for a name in use.
// 10009 logout ("UserId", "LoginToken").
// Identity replies carry "Code" as the text "0", as the service sends them.
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Turns account requests into lookups and edits of the user rows and the per-user account records
// held in State. A handler first finds the user by id, name or bound phone, then reads or changes
// the record that accountOf creates on demand, writing through accountSet. That order matters:
// accountOf makes a record for whatever id it is given, so the user has to be confirmed first.
// Login and registration both end in accountIdentityReply, which stores the LoginToken that
// accountLogout later compares. setSmsCode supplies the code that accountSmsCode hands to recovery
// and binding.
Json& accountUsers(State& state) {
    auto& a = state.allocator();
    Json& accounts = state.data("accounts");
    if (!accounts.IsObject()) accounts.SetObject();
    if (!accounts.HasMember("Users")) accounts.AddMember("Users", Json(rapidjson::kObjectType), a);
    return accounts["Users"];
}

// The account record of a user id, created empty.
Json& accountOf(State& state, const std::string& id) {
    // The returned reference points into the "Users" object. Adding another user's record can move
    // its members, so do not hold the reference across an accountOf call for a different id.
    Json& users = accountUsers(state);
    if (!users.HasMember(id.c_str())) {
        auto& a = state.allocator();
        users.AddMember(text(id, a), Json(rapidjson::kObjectType), a);
    }
    return users[id.c_str()];
}

// Replaces a member or adds it. The check is needed because RapidJSON's AddMember does not look
// for an existing name and would leave two members with the same key. The value is moved in, not
// copied, so it must already be built with the allocator of the document that holds the object.
void accountSet(Json& object, const char* key, Json value, JsonAlloc& a) {
    if (object.HasMember(key))
        object[key] = value;
    else
        object.AddMember(Json(key, a), value, a);
}

// Scans the user rows in order and returns the first match, or nullptr when the id is empty or
// unknown. The pointer leads into the array, so it is good only until a user is added or removed.
Json* accountUserById(State& state, const std::string& id) {
    Json& users = state.data("users");
    if (!users.IsArray() || id.empty()) return nullptr;
    for (auto& u : users.GetArray())
        if (textOf(member(u, "UserId")) == id) return &u;
    return nullptr;
}

// Same scan by account name, with the same limit on how long the pointer is good. Registration and
// renaming use it to keep names unique, login to find the user.
Json* accountUserByName(State& state, const std::string& name) {
    Json& users = state.data("users");
    if (!users.IsArray() || name.empty()) return nullptr;
    for (auto& u : users.GetArray())
        if (textOf(member(u, "UserName")) == name) return &u;
    return nullptr;
}

// Searches the account records, not the user rows, because the phone is kept there. The result is
// the member name, which is the user id; an empty string means that nobody has bound the phone.
std::string accountUserWithPhone(State& state, const std::string& phone) {
    if (phone.empty()) return "";
    for (auto& m : accountUsers(state).GetObject())
        if (textOf(member(m.value, "Phone")) == phone)
            return std::string(m.name.GetString(), m.name.GetStringLength());
    return "";
}

// Falls back to a fixed code while none is set, so storing an empty string through setSmsCode
// brings the fixed code back.
std::string accountSmsCode(State& state) {
    const std::string code = textOf(member(state.data("accounts"), "SmsCode"));
    return code.empty() ? "246810" : code;
}

// 16 random bytes at two hex digits each give a token of 32 characters.
std::string accountNewToken() {
    return platform::Crypto::hex(platform::Crypto::randomBytes(16));
}

// {"Code": "0", "Des", "Data": [identity]} for a user, with fresh session tokens.
HttpReply accountIdentityReply(Service& svc, const Json& user) {
    State& state = svc.state();
    const std::string id = textOf(member(user, "UserId"));
    const std::string loginToken = accountNewToken();
    // The stored token is overwritten, so a user has one current LoginToken: after a second login,
    // a logout with the first token gets -3.
    accountSet(accountOf(state, id), "LoginToken", text(loginToken, state.allocator()),
               state.allocator());
    JsonDoc reply = replyObject();
    auto& ra = reply.GetAllocator();
    reply["Code"] = Json("0", ra);
    Json row(rapidjson::kObjectType);
    // The row ends up inside the reply, so its strings are built with the reply's allocator and
    // not with the state's.
    row.AddMember("UserId", text(id, ra), ra);
    for (const char* key : {"UserName", "NickName", "HeadImg"})
        row.AddMember(Json(key, ra), text(textOf(member(user, key)), ra), ra);
    row.AddMember("Token", text(accountNewToken(), ra), ra);
    row.AddMember("LoginToken", text(loginToken, ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

// Replies with the code as text, so -110 goes out as "-110". Login, registration, recovery and
// binding use it; the other handlers answer through errorReply and replyObject.
HttpReply accountCodeReply(int code, std::string_view des) {
    JsonDoc reply = replyObject(code, des);
    reply["Code"] = text(std::to_string(code), reply.GetAllocator());
    return jsonReply(reply);
}

// An unknown name and a wrong password get the same reply, so the client cannot tell which of the
// two failed.
HttpReply accountLogin(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    Json* user = accountUserByName(state, call.text("UserName"));
    if (!user) return accountCodeReply(-110, "用户名或密码错误");
    const Json& account = accountOf(state, textOf(member(*user, "UserId")));
    // The empty password is refused before the comparison. A user without a stored password, such
    // as one made by oneKeyLogin, could otherwise match on two empty texts.
    if (call.text("Password").empty() ||
        textOf(member(account, "Password")) != call.text("Password"))
        return accountCodeReply(-110, "用户名或密码错误");
    return accountIdentityReply(svc, *user);
}

// Checks the lengths, then the name, and only then changes the state, so a refused registration
// leaves no user row or account record behind.
HttpReply accountRegistration(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string name = call.text("UserName");
    const std::string password = call.text("Password");
    if (name.size() < 6 || password.size() < 6) return accountCodeReply(-1, "账号或密码格式不正确");
    if (accountUserByName(state, name)) return accountCodeReply(-241, "该账号已经存在");
    auto& a = state.allocator();
    // The offset differs from the 100000 that oneKeyLogin adds to the same counter: a counter
    // value of 7 gives 200007 here and 100007 there.
    const std::string id = std::to_string(state.nextGuestId() + 200000);
    Json& users = state.data("users");
    if (!users.IsArray()) users.SetArray();
    Json user(rapidjson::kObjectType);
    user.AddMember("UserId", text(id, a), a);
    user.AddMember("UserName", text(name, a), a);
    user.AddMember("NickName", text(name, a), a);
    user.AddMember("HeadImg", text(svc.pictureURL("avatar", id), a), a);
    // PushBack moves the row into the array and leaves the local value null, which is why the
    // reply below reads the last element of the array instead.
    users.PushBack(user, a);
    accountSet(accountOf(state, id), "Password", text(password, a), a);
    return accountIdentityReply(svc, users[users.Size() - 1]);
}

// One request serves both steps, told apart by whether "Code" is empty. The phone is looked up
// again on the second call, so nothing has to be remembered between them.
HttpReply accountRecovery(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string phone = call.text("Tool");
    const std::string owner = accountUserWithPhone(state, phone);
    if (owner.empty()) return accountCodeReply(-332, "该手机号未绑定");
    const std::string code = call.text("Code");
    // The first step changes no state; the second compares against whatever accountSmsCode returns
    // at that moment.
    if (code.empty()) return accountCodeReply(0, "验证码已发送");
    if (code != accountSmsCode(state)) return accountCodeReply(-230, "验证码错误");
    const std::string password = call.text("NewPassword");
    // Tested after the code, so a wrong code gives -230 whatever the new password looks like. The
    // limits include both 6 and 15.
    if (password.size() < 6 || password.size() > 15) return accountCodeReply(-2, "密码为6-15位");
    accountSet(accountOf(state, owner), "Password", text(password, state.allocator()),
               state.allocator());
    return accountCodeReply(0, "修改成功");
}

// Uses the same two steps as recovery. The owner, the phone length and the phone's availability
// are checked on both calls, so a phone bound by someone else between them is still refused.
HttpReply accountBinding(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string owner = call.text("OwnerId");
    const std::string phone = call.text("Tool");
    if (!accountUserById(state, owner)) return accountCodeReply(-1, "用户不存在");
    if (phone.size() != 11) return accountCodeReply(-2, "手机号不正确");
    // The owner's own phone counts as well: binding it again gives -343. This keeps a phone on at
    // most one account, which accountUserWithPhone relies on when it returns the first match.
    if (!accountUserWithPhone(state, phone).empty())
        return accountCodeReply(-343, "该手机号已绑定");
    const std::string code = call.text("Code");
    if (code.empty()) return accountCodeReply(0, "验证码已发送");
    if (code != accountSmsCode(state)) return accountCodeReply(-230, "验证码错误");
    // An account has a single "Phone" member, so binding a new number replaces the old one and
    // frees that for another account.
    accountSet(accountOf(state, owner), "Phone", text(phone, state.allocator()), state.allocator());
    return accountCodeReply(0, "绑定成功");
}

// The old password is compared before the new one is measured, so a request that fails both tests
// gets -381 and not -2.
HttpReply accountChangePassword(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("UserId");
    if (!accountUserById(state, id)) return errorReply(-1, "用户不存在");
    Json& account = accountOf(state, id);
    if (textOf(member(account, "Password")) != call.text("OldPassword"))
        return errorReply(-381, "原密码输入错误");
    const std::string password = call.text("NewPassword");
    if (password.size() < 6 || password.size() > 15) return errorReply(-2, "密码为6-15位");
    accountSet(account, "Password", text(password, state.allocator()), state.allocator());
    return jsonReply(replyObject(0, "修改成功"));
}

HttpReply accountProfile(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("UId");
    // An analyst's page asks the same request: analysts answer with their profile row.
    const Json& analysts = state.data("analystprofiles");
    if (analysts.IsArray()) {
        for (const auto& p : analysts.GetArray()) {
            if (textOf(member(p, "UId")) != id) continue;
            JsonDoc reply = replyObject();
            // Copies the row with the reply's allocator. Passing the row itself to PushBack would
            // need a mutable value and would move it out of the state.
            reply["Data"].PushBack(Json(p, reply.GetAllocator()), reply.GetAllocator());
            return jsonReply(reply);
        }
    }
    Json* user = accountUserById(state, id);
    if (!user) return errorReply(-1, "用户不存在");
    // Reading a profile can also create the empty account record, for a user who has none yet.
    const Json& account = accountOf(state, id);
    JsonDoc reply = replyObject();
    auto& ra = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    row.AddMember("UserId", text(id, ra), ra);
    for (const char* key : {"UserName", "NickName", "HeadImg"})
        row.AddMember(Json(key, ra), text(textOf(member(*user, key)), ra), ra);
    row.AddMember("UserSex", Json(static_cast<int64_t>(intOf(member(*user, "UserSex")))), ra);
    // A birthday only when one is stored: an account that never set one has none.
    if (account.HasMember("BrithDay"))
        row.AddMember("BrithDay", Json(static_cast<int64_t>(intOf(member(account, "BrithDay")))),
                      ra);
    // These three are in the row whether or not they are stored, unlike the birthday above.
    for (const char* key : {"Investment", "InvestRule", "OldUserName"})
        row.AddMember(Json(key, ra), text(textOf(member(account, key)), ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

// Writes one field per request. Nickname and sex go to the user row, while birthday, interests and
// style go to the account record; accountProfile reads each from the same place, so moving one
// means changing both methods.
HttpReply accountWriteField(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("Id");
    Json* user = accountUserById(state, id);
    if (!user) return errorReply(-1, "用户不存在");
    auto& a = state.allocator();
    const std::string keyEnum = call.text("KeyEnum");
    Json& account = accountOf(state, id);
    if (keyEnum == "3") {
        accountSet(*user, "NickName", text(call.text("NickName"), a), a);
    } else if (keyEnum == "6") {
        accountSet(*user, "UserSex", Json(static_cast<int64_t>(call.integer("UserSex"))), a);
    } else if (keyEnum == "9") {
        // Stored as a 64-bit number even when the request sends it as text, as the test does with
        // "946684800".
        accountSet(account, "BrithDay", Json(static_cast<int64_t>(call.integer("BrithDay"))), a);
    } else if (keyEnum == "14") {
        accountSet(account, "Investment", text(call.text("Investment"), a), a);
    } else if (keyEnum == "16") {
        accountSet(account, "InvestRule", text(call.text("InvestRule"), a), a);
    } else {
        // No field has been changed when an unknown "KeyEnum" gets here.
        return errorReply(-2, "参数错误");
    }
    return jsonReply(replyObject(0, "修改成功"));
}

HttpReply accountHeadPicture(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("UId");
    Json* user = accountUserById(state, id);
    if (!user) return errorReply(-1, "用户不存在");
    const auto bytes = platform::Base64::decodeIgnoringWhitespace(call.text("HeadImg"));
    // Covers both text that does not decode and text that decodes to nothing. It comes before the
    // counter and the store, so a refused picture uses up no number.
    if (!bytes || bytes->empty()) return errorReply(-2, "图片格式不正确");
    auto& a = state.allocator();
    Json& account = accountOf(state, id);
    // The counter gives each upload of a user its own picture name: with "HeadCount" at 1, user
    // 200007 gets "200007-2". The address therefore changes with each upload. Registration uses
    // the bare id as the name, so the two forms do not clash.
    const long long n = intOf(member(account, "HeadCount")) + 1;
    accountSet(account, "HeadCount", Json(static_cast<int64_t>(n)), a);
    const std::string picture = id + "-" + std::to_string(n);
    svc.pictures().store("avatar", picture, std::string(bytes->begin(), bytes->end()));
    const std::string address = svc.pictureURL("avatar", picture);
    // Login and profile replies take "HeadImg" from the user row, so the new address has to be
    // written there as well as returned.
    accountSet(*user, "HeadImg", text(address, a), a);
    JsonDoc reply = replyObject(0, "修改成功");
    auto& ra = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    row.AddMember("HeadImg", text(address, ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

// A refused rename does not use up the single change, because "OldUserName" is written only after
// the tests have passed.
HttpReply accountRename(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("UId");
    Json* user = accountUserById(state, id);
    if (!user) return errorReply(-1, "用户不存在");
    const std::string name = call.text("UserName");
    Json& account = accountOf(state, id);
    // The saved old name doubles as the mark that the change has been used. After "fresh-one"
    // becomes "renamed1" it holds "fresh-one", and a further rename stops here with -371.
    if (!textOf(member(account, "OldUserName")).empty())
        return errorReply(-371, "账号只能修改一次");
    if (name.size() < 6) return errorReply(-2, "请输入6位以上账号");
    // The search includes the user's own row, so asking for the current name also gives -372.
    if (accountUserByName(state, name)) return errorReply(-372, "账号已存在");
    auto& a = state.allocator();
    // The old name has to be saved before the next line overwrites it.
    accountSet(account, "OldUserName", text(textOf(member(*user, "UserName")), a), a);
    accountSet(*user, "UserName", text(name, a), a);
    return jsonReply(replyObject(0, "修改成功"));
}

// Ends the session only for the token that accountIdentityReply stored last; an older one gets -3
// and leaves the current session alone.
HttpReply accountLogout(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string id = call.text("UserId");
    if (!accountUserById(state, id)) return errorReply(-1, "用户不存在");
    Json& account = accountOf(state, id);
    if (textOf(member(account, "LoginToken")) != call.text("LoginToken"))
        return errorReply(-3, "登录已失效");
    // The member is emptied rather than removed, so the token just used no longer matches if it is
    // sent again.
    accountSet(account, "LoginToken", text("", state.allocator()), state.allocator());
    return jsonReply(replyObject(0, "注销成功"));
}

}  // namespace

// May run before or after the first account is created. It and accountUsers both turn "accounts"
// into an object only when it is not one yet, so neither wipes what the other has stored.
void setSmsCode(State& state, const std::string& code) {
    Json& accounts = state.data("accounts");
    if (!accounts.IsObject()) accounts.SetObject();
    accountSet(accounts, "SmsCode", text(code, state.allocator()), state.allocator());
}

// The handlers above have internal linkage, so this table is the way to reach them from outside. A
// new handler needs a line here.
void registerAccountHandlers(HandlerTable& table) {
    table.addRequest("110008", accountLogin);
    table.addRequest("110007", accountRegistration);
    table.addRequest("110020", accountRecovery);
    table.addRequest("110024", accountBinding);
    table.addRequest("110026", accountChangePassword);
    table.addRequest("110061", accountProfile);
    table.addRequest("110046", accountWriteField);
    table.addRequest("110047", accountHeadPicture);
    table.addRequest("110048", accountRename);
    table.addRequest("10009", accountLogout);
}

}  // namespace service
