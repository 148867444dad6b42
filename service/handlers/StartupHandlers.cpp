// 90385: the service addresses (this stand-in's own links and web pages).
// 10014: a new guest identity.
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Builds a list of Key and Value rows from the host option and the ports in use, and creates guest
// users on demand. Both handlers append rows to the Data array of a fresh reply and serialise it.
// The guest handler also writes to the shared state, so each call leaves one more user there.
void addKey(JsonDoc& reply, const char* key, const std::string& value) {
    auto& a = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    row.AddMember("Key", Json(key, a), a);
    row.AddMember("Value", text(value, a), a);
    reply["Data"].PushBack(row, a);
}

HttpReply addresses(const HttpCall&, Service& svc) {
    const std::string host = svc.options().host;
    // The ports are asked of the service because a port of 0 in the options means any free one.
    const auto ports = svc.ports();
    const std::string web = "http://" + host + ":" + std::to_string(ports.http) + "/web/";
    JsonDoc reply = replyObject();
    addKey(reply, "LIVE_SHARE_SERVICE", host + ":" + std::to_string(ports.main));
    addKey(reply, "LIVE_SESSION_SERVICE", host + ":" + std::to_string(ports.second));
    addKey(reply, "LIVE_AUDIO_SERVICE", host + ":" + std::to_string(ports.audio));
    addKey(reply, "IOS_ABOUT_URL", web + "about.html");
    addKey(reply, "IOS_HELP_URL", web + "help.html");
    // The app appends the user's id and "/" to the feedback address.
    addKey(reply, "IOS_FEEDBACK_URL", web + "feedback/");
    return jsonReply(reply);
}

HttpReply guestIdentity(const HttpCall&, Service& svc) {
    State& state = svc.state();
    const std::string id = std::to_string(state.nextGuestId());
    const std::string name = "游客" + id;
    auto& a = state.allocator();
    Json& users = state.data("users");
    // PushBack needs an array, so anything else under "users" is replaced by an empty one first.
    if (!users.IsArray()) users.SetArray();
    Json user(rapidjson::kObjectType);
    user.AddMember("UserId", text(id, a), a);
    user.AddMember("UserName", text(name, a), a);
    user.AddMember("NickName", text(name, a), a);
    user.AddMember("IsGuest", true, a);
    users.PushBack(user, a);

    JsonDoc reply = replyObject();
    // The reply is a document with its own allocator, so the strings are built a second time here
    // instead of sharing memory with the user kept in the state.
    auto& ra = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    row.AddMember("UserId", text(id, ra), ra);
    row.AddMember("UserName", text(name, ra), ra);
    reply["Data"].PushBack(row, ra);
    return jsonReply(reply);
}

}  // namespace

void registerStartupHandlers(HandlerTable& table) {
    table.addRequest("90385", addresses);
    table.addRequest("10014", guestIdentity);
}

}  // namespace service
