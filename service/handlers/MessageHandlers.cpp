// Private and group messages between clients of the main link, and the room id of a private
// conversation.
//   10013  relayed to the peer (the target id) on every main-link connection of the peer but
//          the sender's; "RoomId" becomes the pair's room id
//   10041  relayed to the group's other members (data("groups"): [{"Id", "Members": [ids]}]);
//          both carry the category also as "catogry", as receivers read it
//   10012  {user id [, stored count]}: from the user's own connection only; drops the messages
//          the count acknowledges (none when it is above the message packets written to that
//          connection) and sends, in order, those kept that no open connection holds
//   10018  the read mark: only recorded
//   50086  {"OwnerId", "AttentionId"} -> "Data": [room id], one id per pair of users (the
//          same whichever of the two asks), counting up from data("counters")
//          "firstChatRoomId" (80001 when absent)
// Every message is kept until a client of its user has stored it (MessageKeeper.h): one for a
// user with no open main-link connection waits for the user's 10012. A message whose sender is
// not its connection's identity, and a group message from a non-member, are dropped.
// Body of 10009-10013/10041: u16 count + sender id, u16 count + target id, u32 count + JSON.
#include <algorithm>
#include <optional>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr int kFetchStored = 10012;
constexpr int kPrivateMessage = 10013;
constexpr int kReadMark = 10018;
constexpr int kGroupMessage = 10041;

struct MessageParts {
    std::string sender;
    std::string target;
    std::string json;
};

// The three strings of a message body; false when a count runs past the body.
bool readMessageBody(const std::string& body, MessageParts& parts) {
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t size = body.size();
    std::size_t at = 0;
    auto shortString = [&](std::string& out) {
        if (size - at < 2) return false;
        const std::size_t n = (std::size_t{p[at]} << 8) | p[at + 1];
        at += 2;
        if (size - at < n) return false;
        out = body.substr(at, n);
        at += n;
        return true;
    };
    if (!shortString(parts.sender) || !shortString(parts.target)) return false;
    if (size - at < 4) return false;
    const std::size_t n = (std::size_t{p[at]} << 24) | (std::size_t{p[at + 1]} << 16) |
                          (std::size_t{p[at + 2]} << 8) | std::size_t{p[at + 3]};
    at += 4;
    if (size - at < n) return false;
    parts.json = body.substr(at, n);
    return true;
}

void appendCount(std::string& out, std::size_t n, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::string idText(long long id) {
    return std::to_string(id);
}

// The room id of the conversation between two users.
long long pairRoom(State& state, long long a, long long b) {
    Json& rooms = state.data("chatRooms");
    auto& alloc = state.allocator();
    if (!rooms.IsObject()) rooms.SetObject();
    const std::string key = idText(std::min(a, b)) + ":" + idText(std::max(a, b));
    if (rooms.HasMember(key.c_str())) return intOf(rooms[key.c_str()]);
    const long long first = intOf(member(state.data("counters"), "firstChatRoomId"));
    const long long id = (first > 0 ? first : 80001) + rooms.MemberCount();
    rooms.AddMember(text(key, alloc), Json(static_cast<int64_t>(id)), alloc);
    return id;
}

// Sends to every main-link connection of the user but `except`, and keeps a message until a
// client of the user has stored it (MessageKeeper). Returns the connections written to.
std::size_t deliver(Service& svc, const std::string& user, ConnectionId except, int type,
                    const std::string& body) {
    std::vector<ConnectionId> to;
    for (const auto& c : svc.recorder().openConnections(Link::kMain))
        if (c.identity == user && c.id != except) to.push_back(c.id);
    svc.messages().add(user, type, body, to, [&svc](ConnectionId c, int t, const std::string& b) {
        svc.writeMessage(c, t, b);
    });
    return to.size();
}

// A message is relayed only when its sender id is the identity its connection announced
// and its JSON names the same user, so a client cannot speak for another.
bool fromItsConnection(const LinkCall& call, Service& svc, const MessageParts& parts) {
    if (parts.sender.empty() || connectionIdentity(svc, call.connection) != parts.sender)
        return false;
    JsonDoc json;
    if (!parseJson(parts.json, json) || !json.IsObject()) return true;
    const Json& users = member(json, "UsersId");
    return users.IsNull() || textOf(users) == parts.sender;
}

// Sets an integer member of the message JSON.
void setInteger(JsonDoc& json, const char* key, long long value) {
    if (json.HasMember(key)) {
        json[key].SetInt64(value);
    } else {
        json.AddMember(Json(key, json.GetAllocator()), Json(static_cast<int64_t>(value)),
                       json.GetAllocator());
    }
}

// The body as the stand-in relays it: "RoomId" the conversation's room (a private message:
// the pair's), and the category also under the lower-case "catogry" that receivers read.
std::string relayedBody(const MessageParts& parts, JsonDoc& json, long long room) {
    setInteger(json, "RoomId", room);
    setInteger(json, "catogry", intOf(member(json, "Catogry")));
    return chatMessageBody(parts.sender, parts.target, toJson(json));
}

void privateMessage(const LinkCall& call, Service& svc) {
    MessageParts parts;
    if (!readMessageBody(call.packet.body, parts) || parts.target.empty()) return;
    if (!fromItsConnection(call, svc, parts)) return;
    std::string body = call.packet.body;
    JsonDoc json;
    if (parseJson(parts.json, json) && json.IsObject()) {
        const long long room = pairRoom(svc.state(), intOf(json["UsersId"]),
                                        std::stoll("0" + parts.target.substr(0, 18)));
        body = relayedBody(parts, json, room);
    }
    (void)deliver(svc, parts.target, call.connection, kPrivateMessage, body);
}

void groupMessage(const LinkCall& call, Service& svc) {
    MessageParts parts;
    if (!readMessageBody(call.packet.body, parts) || !fromItsConnection(call, svc, parts)) return;
    const Json& groups = svc.state().data("groups");
    if (!groups.IsArray()) return;
    for (const auto& group : groups.GetArray()) {
        if (textOf(member(group, "Id")) != parts.target) continue;
        const Json& members = member(group, "Members");
        if (!members.IsArray()) return;
        // Only a member speaks in a group.
        if (std::none_of(members.Begin(), members.End(),
                         [&](const Json& m) { return textOf(m) == parts.sender; }))
            return;
        std::string body = call.packet.body;
        JsonDoc json;
        if (parseJson(parts.json, json) && json.IsObject())
            body = relayedBody(parts, json, intOf(member(group, "Id")));
        for (const auto& m : members.GetArray()) {
            const std::string user = textOf(m);
            if (user == parts.sender) continue;
            (void)deliver(svc, user, call.connection, kGroupMessage, body);
        }
        return;
    }
}

// The body of 10012 is the long string of the user id, optionally followed by a 32-bit count:
// the message packets this connection delivered that the client has stored. Only the
// connection's own identity is served.
void fetchStored(const LinkCall& call, Service& svc) {
    const std::string& body = call.packet.body;
    if (body.size() < 4) return;
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t n = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) |
                          (std::size_t{p[2]} << 8) | std::size_t{p[3]};
    if (body.size() - 4 < n) return;
    const std::string user = body.substr(4, n);
    if (user.empty() || connectionIdentity(svc, call.connection) != user) return;
    std::optional<std::uint32_t> stored;
    if (body.size() - 4 - n >= 4) {
        const unsigned char* c = p + 4 + n;
        stored = (std::uint32_t{c[0]} << 24) | (std::uint32_t{c[1]} << 16) |
                 (std::uint32_t{c[2]} << 8) | std::uint32_t{c[3]};
    }
    svc.messages().fetch(
        user, call.connection, stored,
        [&svc](ConnectionId c, int t, const std::string& b) { svc.writeMessage(c, t, b); });
}

HttpReply chatRoomId(const HttpCall& call, Service& svc) {
    const long long owner = call.integer("OwnerId");
    const long long peer = call.integer("AttentionId");
    if (owner == 0 || peer == 0) return errorReply(1, "参数错误");
    JsonDoc reply = replyObject();
    reply["Data"].PushBack(Json(static_cast<int64_t>(pairRoom(svc.state(), owner, peer))),
                           reply.GetAllocator());
    return jsonReply(reply);
}

}  // namespace

std::string chatMessageBody(const std::string& sender, const std::string& target,
                            const std::string& json) {
    std::string body;
    appendCount(body, sender.size(), 2);
    body += sender;
    appendCount(body, target.size(), 2);
    body += target;
    appendCount(body, json.size(), 4);
    body += json;
    return body;
}

std::size_t deliverToUser(Service& svc, const std::string& user, int type,
                          const std::string& body) {
    std::lock_guard lock(svc.state().mutex());
    return deliver(svc, user, kAllConnections, type, body);
}

void registerMessageHandlers(HandlerTable& table) {
    table.addPacket(Link::kMain, kPrivateMessage, privateMessage);
    table.addPacket(Link::kMain, kGroupMessage, groupMessage);
    table.addPacket(Link::kMain, kFetchStored, fetchStored);
    table.addPacket(Link::kMain, kReadMark, [](const LinkCall&, Service&) {});
    table.addRequest("50086", chatRoomId);
}

}  // namespace service
