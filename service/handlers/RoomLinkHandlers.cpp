// Room messages (10005) on the main link. The body is a JSON envelope with "SendKind" and
// "SendCommand" (numbers or decimal texts), "RoomNumber" and "Json". The stand-in keeps
// which connections are in which room (data("roomMembers"): room number -> connection ids)
// and answers:
//   enter (1/3)  -> 1/4 to the sender, then 1/12 the room's kept chat (RoomChatHandlers) and
//                   1/18 counts {"praises", "lineuses", "shares"}
//   leave (1/5)  -> the connection leaves the room; no answer
//   like  (1/16) -> from a member only: the room's praise count grows; 1/17 {"count"} to
//                   every member
//   chat  (2/7)  -> from a member only, whose record names the connection's identity as
//                   "accountFrom": kept in the room's history and relayed as it came to the
//                   room's other members
// and, every second (pushPlayTimes), each member of a room on air ("Status" 103) hears the
// broadcast's play time (20004): 2-byte length, the time "HH:MM:SS" (the room's "LiveTime"
// when the stand-in started, counting on), the room number as an 8-byte integer; big-endian.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr int kRoomMessage = 10005;
constexpr int kPlayTime = 20004;

// The server's envelope around a command's data text.
std::string roomEnvelope(int kind, int command, long long room, const std::string& json) {
    JsonDoc doc;
    doc.SetObject();
    auto& a = doc.GetAllocator();
    doc.AddMember("MsgId", 0, a);
    doc.AddMember("SendKind", kind, a);
    doc.AddMember("SendCommand", command, a);
    doc.AddMember("RoomNumber", static_cast<int64_t>(room), a);
    doc.AddMember("Domain", text("", a), a);
    doc.AddMember("Json", text(json, a), a);
    return toJson(doc);
}

Json& roomMembers(State& state, long long room) {
    Json& all = state.data("roomMembers");
    if (!all.IsObject()) all.SetObject();
    const std::string key = std::to_string(room);
    if (!all.HasMember(key.c_str()))
        all.AddMember(text(key, state.allocator()), Json(rapidjson::kArrayType), state.allocator());
    return all[key.c_str()];
}

// Takes the connections that have closed since out of the room.
void pruneClosed(Service& svc, long long room) {
    const auto open = svc.recorder().openConnections(Link::kMain);
    Json& members = roomMembers(svc.state(), room);
    for (auto it = members.Begin(); it != members.End();) {
        const bool alive = std::any_of(open.begin(), open.end(),
                                       [&](const auto& c) { return c.id == it->GetUint64(); });
        if (alive)
            ++it;
        else
            it = members.Erase(it);
    }
}

void leaveRoom(State& state, long long room, ConnectionId who) {
    Json& members = roomMembers(state, room);
    for (auto it = members.Begin(); it != members.End();) {
        if (it->GetUint64() == who)
            it = members.Erase(it);
        else
            ++it;
    }
}

bool isMember(State& state, long long room, ConnectionId connection) {
    const Json& members = roomMembers(state, room);
    return std::any_of(members.Begin(), members.End(),
                       [&](const Json& m) { return m.GetUint64() == connection; });
}

long long roomListeners(State& state, long long room) {
    const Json& rooms = state.data("rooms");
    if (!rooms.IsArray()) return 0;
    for (const auto& row : rooms.GetArray())
        if (intOf(member(row, "LiveSoundRoomId")) == room)
            return intOf(member(row, "LineUserCount"));
    return 0;
}

// The room's praise count after adding `add`.
long long addPraises(State& state, long long room, long long add) {
    Json& all = state.data("roomPraises");
    if (!all.IsObject()) all.SetObject();
    const std::string key = std::to_string(room);
    if (!all.HasMember(key.c_str()))
        all.AddMember(text(key, state.allocator()), Json(static_cast<int64_t>(0)),
                      state.allocator());
    Json& v = all[key.c_str()];
    v.SetInt64(v.GetInt64() + add);
    return v.GetInt64();
}

void roomMessage(const LinkCall& call, Service& svc) {
    JsonDoc body;
    if (!parseJson(call.packet.body, body) || !body.IsObject()) return;
    const long long kind = intOf(member(body, "SendKind"));
    const long long command = intOf(member(body, "SendCommand"));
    const long long room = intOf(member(body, "RoomNumber"));
    State& state = svc.state();
    pruneClosed(svc, room);
    if (kind == 1 && command == 3) {
        leaveRoom(state, room, call.connection);
        roomMembers(state, room)
            .PushBack(Json(static_cast<uint64_t>(call.connection)), state.allocator());
        svc.reply(call, {.type = kRoomMessage, .body = roomEnvelope(1, 4, room, "{}")});
        svc.reply(call, {.type = kRoomMessage,
                         .body = roomEnvelope(1, 12, room, roomChatHistory(state, room))});
        const long long members = roomMembers(state, room).Size();
        const std::string counts =
            "{\"praises\":" + std::to_string(addPraises(state, room, 0)) +
            ",\"lineuses\":" + std::to_string(roomListeners(state, room) + members) +
            ",\"shares\":0}";
        svc.reply(call, {.type = kRoomMessage, .body = roomEnvelope(1, 18, room, counts)});
    } else if (kind == 1 && command == 5) {
        leaveRoom(state, room, call.connection);
    } else if (kind == 1 && command == 16) {
        // Only a member of the room likes it.
        if (!isMember(state, room, call.connection)) return;
        const long long count = addPraises(state, room, 1);
        const std::string packet =
            roomEnvelope(1, 17, room, "{\"count\":" + std::to_string(count) + "}");
        for (const auto& m : roomMembers(state, room).GetArray())
            svc.push(Link::kMain, {.type = kRoomMessage, .body = packet}, m.GetUint64());
    } else if (kind == 2 && command == 7) {
        // Only a member of the room speaks in it.
        if (!isMember(state, room, call.connection)) return;
        const Json& members = roomMembers(state, room);
        // ...and only in its own name: the record's sender is the connection's identity.
        const std::string record = textOf(member(body, "Json"));
        JsonDoc chat;
        if (!parseJson(record, chat) || !chat.IsObject() ||
            textOf(member(chat, "accountFrom")) != connectionIdentity(svc, call.connection))
            return;
        keepRoomChat(state, room, record);
        for (const auto& m : members.GetArray())
            if (m.GetUint64() != call.connection)
                svc.push(Link::kMain, {.type = kRoomMessage, .body = call.packet.body},
                         m.GetUint64());
    }
}

// The play-time body of a room: time text and room number.
std::string playTimeBody(const std::string& text, long long room) {
    std::string body;
    body.push_back(char(text.size() >> 8));
    body.push_back(char(text.size() & 0xFF));
    body += text;
    for (int i = 7; i >= 0; --i) body.push_back(char(uint64_t(room) >> (8 * i)));
    return body;
}

}  // namespace

bool identityInRoom(Service& svc, const std::string& identity, long long room) {
    if (identity.empty()) return false;
    pruneClosed(svc, room);
    const Json& members = roomMembers(svc.state(), room);
    for (const auto& c : svc.recorder().openConnections(Link::kMain)) {
        if (c.identity != identity) continue;
        if (std::any_of(members.Begin(), members.End(),
                        [&](const Json& m) { return m.GetUint64() == c.id; }))
            return true;
    }
    return false;
}

std::string playTimeText(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::size_t pushPlayTimes(Service& svc) {
    static const auto started = std::chrono::steady_clock::now();
    const long long running =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::vector<std::pair<ConnectionId, std::string>> sends;
    {
        std::lock_guard lock(svc.state().mutex());
        State& state = svc.state();
        const Json& rooms = state.data("rooms");
        if (!rooms.IsArray()) return 0;
        for (const auto& row : rooms.GetArray()) {
            if (intOf(member(row, "Status")) != 103) continue;
            const long long room = intOf(member(row, "LiveSoundRoomId"));
            const Json& all = state.data("roomMembers");
            if (!all.IsObject() || !all.HasMember(std::to_string(room).c_str())) continue;
            pruneClosed(svc, room);
            const std::string body =
                playTimeBody(playTimeText(intOf(member(row, "LiveTime")) + running), room);
            for (const auto& m : roomMembers(state, room).GetArray())
                sends.emplace_back(m.GetUint64(), body);
        }
    }
    std::size_t sent = 0;
    for (const auto& [to, body] : sends)
        sent += svc.push(Link::kMain, {.type = kPlayTime, .body = body}, to);
    return sent;
}

void registerRoomLinkHandlers(HandlerTable& table) {
    table.addPacket(Link::kMain, kRoomMessage, roomMessage);
}

}  // namespace service
