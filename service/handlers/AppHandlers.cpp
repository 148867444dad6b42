// The application's own requests:
// 11013 one-key login: a new account with its session credentials and a head picture.
// 190322 version check: data("version") (VersionDesNo, DownUrl, Nature, Description).
// 170701 push-token upload: remembered per user in data("pushTokens"); "Data" [1].
// 111003 account-opening application: "Name" and an 11-digit "Phone" required.
// 110058 / 110049 the three per-user switches (data("switches"): user id -> record); a new
// user has all three on. 110049 names the switch by "KeyEnum" ("7", "2", "3").
#include <random>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Handles requests about the app itself: creating an account in one step, reporting the version,
// storing push tokens and account-opening forms, and keeping three switches per user. Handlers
// check their input before touching State, create a missing container on first use and build the
// reply with its own allocator. The switch table drives both sides of that feature: switchesOf
// fills a new record from it, and writeSwitch uses it to turn a request's "KeyEnum" into the
// member to change.
struct SwitchKey {
    const char* keyEnum;
    // Names both the member of the stored record and the request field that carries the new value.
    const char* key;
};
// A switch added here reaches only records created afterwards; switchesOf does not extend a record
// that already exists.
constexpr SwitchKey kSwitches[] = {
    {"7", "IsReceivePush"}, {"2", "IsTipVoice"}, {"3", "IsTipShock"}};

// Builds 32 hex digits from a generator seeded through nextGuestId. One oneKeyLogin therefore
// calls nextGuestId three times, once for the id and once per token, so do not expect successive
// users to have successive ids.
std::string randomToken(State& state) {
    static const char* kHex = "0123456789abcdef";
    std::mt19937_64 rng(static_cast<unsigned long long>(state.nextGuestId()) * 7919u);
    std::string out;
    for (int i = 0; i < 32; ++i) out.push_back(kHex[rng() % 16]);
    return out;
}

// "DeviceId" only has to be present. It is not stored or looked up, so a second call from the same
// device creates another user.
HttpReply oneKeyLogin(const HttpCall& call, Service& svc) {
    if (call.text("DeviceId").empty()) return errorReply(1, "缺少设备号");
    State& state = svc.state();
    auto& a = state.allocator();
    const long long id = state.nextGuestId() + 100000;
    const std::string idText = std::to_string(id);
    // Gives an 11-digit name in the form of a phone number. The remainder stays below 100000000,
    // so the sum keeps ten digits and starts with 38: id 100007 gives 3800100007 and the name
    // "13800100007". The LL suffix keeps the sum in 64 bits.
    const std::string name = "1" + std::to_string(3800000000LL + id % 100000000LL);
    const std::string nick = "用户" + idText;
    Json& users = state.data("users");
    if (!users.IsArray()) users.SetArray();
    Json user(rapidjson::kObjectType);
    user.AddMember("UserId", text(idText, a), a);
    user.AddMember("UserName", text(name, a), a);
    user.AddMember("NickName", text(nick, a), a);
    const std::string head = svc.pictureURL("avatar", idText);
    user.AddMember("HeadImg", text(head, a), a);
    // The row is moved into the array here, so the reply below is built from the local strings and
    // not from this value.
    users.PushBack(user, a);

    JsonDoc reply = replyObject();
    auto& ra = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    // The reply carries the id as a number, while the stored row keeps it as text, the form in
    // which accountUserById compares it.
    row.AddMember("UserId", Json(static_cast<int64_t>(id)), ra);
    row.AddMember("UserName", text(name, ra), ra);
    row.AddMember("NickName", text(nick, ra), ra);
    row.AddMember("HeadImg", text(head, ra), ra);
    row.AddMember("Token", text(randomToken(state), ra), ra);
    row.AddMember("LoginToken", text(randomToken(state), ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

// Copies four named members instead of the whole record, so anything else kept under "version"
// stays out of the reply.
HttpReply versionCheck(const HttpCall&, Service& svc) {
    JsonDoc reply = replyObject();
    auto& ra = reply.GetAllocator();
    const Json& version = svc.state().data("version");
    Json row(rapidjson::kObjectType);
    row.AddMember("VersionDesNo",
                  Json(static_cast<int64_t>(intOf(member(version, "VersionDesNo")))), ra);
    row.AddMember("DownUrl", text(textOf(member(version, "DownUrl")), ra), ra);
    row.AddMember("Nature", Json(static_cast<int64_t>(intOf(member(version, "Nature")))), ra);
    row.AddMember("Description", text(textOf(member(version, "Description")), ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

HttpReply pushToken(const HttpCall& call, Service& svc) {
    const std::string user = call.text("UserId");
    const std::string token = call.text("Id");
    if (user.empty() || token.empty()) return errorReply(1, "参数错误");
    State& state = svc.state();
    auto& a = state.allocator();
    Json& tokens = state.data("pushTokens");
    if (!tokens.IsObject()) tokens.SetObject();
    // One token is kept per user and the latest upload wins. AddMember alone would add a second
    // member with the same name.
    if (tokens.HasMember(user.c_str()))
        tokens[user.c_str()] = text(token, a);
    else
        tokens.AddMember(text(user, a), text(token, a), a);
    JsonDoc reply = replyObject();
    reply["Data"].PushBack(1, reply.GetAllocator());
    return jsonReply(reply);
}

HttpReply accountOpening(const HttpCall& call, Service& svc) {
    const std::string name = call.text("Name");
    const std::string phone = call.text("Phone");
    if (name.empty()) return errorReply(1, "请输入姓名");
    // Both tests are needed: "1380013800a" has the right length but a letter, and "138" has only
    // digits but is too short.
    if (phone.size() != 11 || phone.find_first_not_of("0123456789") != std::string::npos)
        return errorReply(2, "手机号码格式不正确");
    State& state = svc.state();
    auto& a = state.allocator();
    Json& forms = state.data("accountApplications");
    if (!forms.IsArray()) forms.SetArray();
    Json row(rapidjson::kObjectType);
    row.AddMember("Name", text(name, a), a);
    row.AddMember("Phone", text(phone, a), a);
    // Applications are appended without looking for earlier ones, so sending the form twice leaves
    // two rows.
    forms.PushBack(row, a);
    // A text of its own: the client shows "申请成功" on code 0, not this one.
    return jsonReply(replyObject(0, "开户申请已受理"));
}

// The switch record of a user, created with all three on.
Json& switchesOf(State& state, const std::string& user) {
    auto& a = state.allocator();
    Json& all = state.data("switches");
    if (!all.IsObject()) all.SetObject();
    if (!all.HasMember(user.c_str())) {
        Json record(rapidjson::kObjectType);
        // The members come from kSwitches, so a new record holds every key that writeSwitch can
        // look up.
        for (const auto& s : kSwitches) record.AddMember(Json(s.key, a), Json(1), a);
        all.AddMember(text(user, a), record, a);
    }
    // The reference leads into the shared object and may stop being good once another user's
    // record is added.
    return all[user.c_str()];
}

// Reading creates the record too, so a user seen for the first time gets three ones. The id is not
// checked against the user rows.
HttpReply readSwitches(const HttpCall& call, Service& svc) {
    const std::string user = call.text("UserId");
    if (user.empty()) return errorReply(1, "缺少用户");
    const Json& record = switchesOf(svc.state(), user);
    JsonDoc reply = replyObject();
    auto& ra = reply.GetAllocator();
    reply["Data"].PushBack(Json(record, ra), ra);
    return jsonReply(reply);
}

// The user comes in "OwnerId" here but in "UserId" when reading. The matching table row tells
// which field holds the value: "KeyEnum" "2" with "IsTipVoice" "0" turns that switch off and
// leaves the other two alone.
HttpReply writeSwitch(const HttpCall& call, Service& svc) {
    const std::string user = call.text("OwnerId");
    if (user.empty()) return errorReply(1, "缺少用户");
    const std::string keyEnum = call.text("KeyEnum");
    for (const auto& s : kSwitches) {
        if (keyEnum != s.keyEnum) continue;
        const std::string value = call.text(s.key);
        // Tested before switchesOf is called, so a refused value does not create a record.
        if (value != "0" && value != "1") return errorReply(2, "参数错误");
        Json& record = switchesOf(svc.state(), user);
        // The member has to exist already, since RapidJSON's operator[] does not add a missing
        // one; switchesOf sees to that for new records.
        record[s.key] = Json(value == "1" ? 1 : 0);
        return jsonReply(replyObject());
    }
    // Reached only when no table row matches "KeyEnum".
    return errorReply(2, "参数错误");
}

}  // namespace

void registerAppHandlers(HandlerTable& table) {
    table.addRequest("11013", oneKeyLogin);
    table.addRequest("190322", versionCheck);
    table.addRequest("170701", pushToken);
    table.addRequest("111003", accountOpening);
    table.addRequest("110058", readSwitches);
    table.addRequest("110049", writeSwitch);
}

}  // namespace service
