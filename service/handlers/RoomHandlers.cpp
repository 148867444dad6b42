// The room directory of the stand-in:
//   32234  a user's collected rooms (data("collected"): user id -> list of "LiveId"s)
//   50534  the room categories (data("roomkinds"))
//   51521  a page of rooms: recommended, by "CategoryId", by "KeyQuery", ordered by "flag"
//          (1 overall, 2 most collected, 3 most listeners, 4 longest live time), and with
//          "status" 0 only the rooms on air ("Status" 103)
//   50517  a user's collected rooms, paged
//   50526  a user's recently heard rooms (data("recent"), same shape as "collected"), paged
//   111002 the room password check (data("roompasswords"): "LiveId" -> password)
// Rows come from data("rooms") unchanged.
#include <algorithm>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr long long kOnAir = 103;

const Json* roomById(const Json& rooms, long long liveId) {
    if (!rooms.IsArray()) return nullptr;
    for (const auto& room : rooms.GetArray()) {
        if (intOf(member(room, "LiveId")) == liveId) return &room;
    }
    return nullptr;
}

// The rooms listed for `owner` in a dataset shaped like data("collected").
std::vector<const Json*> roomsOfOwner(State& state, const char* dataset, const std::string& owner) {
    std::vector<const Json*> out;
    const Json& ids = member(state.data(dataset), owner.c_str());
    if (!ids.IsArray()) return out;
    for (const auto& id : ids.GetArray()) {
        if (const Json* room = roomById(state.data("rooms"), intOf(id))) out.push_back(room);
    }
    return out;
}

// "PageIndex" (1-based) and "PageSize" (text or number) cut one page.
HttpReply pageReply(const HttpCall& call, const std::vector<const Json*>& rows) {
    long long size = call.integer("PageSize");
    long long index = call.integer("PageIndex");
    if (size <= 0) size = 30;
    if (index <= 0) index = 1;
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const long long first = (index - 1) * size;
    for (long long i = first; i < static_cast<long long>(rows.size()) && i < first + size; ++i) {
        reply["Data"].PushBack(Json(*rows[static_cast<size_t>(i)], a), a);
    }
    return jsonReply(reply);
}

HttpReply collectedRooms(const HttpCall& call, Service& svc) {
    const std::string owner = call.text("OwnerId");
    if (owner.empty()) return errorReply(-1, "缺少用户编号");
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    for (const Json* room : roomsOfOwner(svc.state(), "collected", owner)) {
        reply["Data"].PushBack(Json(*room, a), a);
    }
    return jsonReply(reply);
}

HttpReply roomKinds(const HttpCall&, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& kinds = svc.state().data("roomkinds");
    if (kinds.IsArray()) {
        for (const auto& k : kinds.GetArray()) reply["Data"].PushBack(Json(k, a), a);
    }
    return jsonReply(reply);
}

bool contains(const std::string& text, const std::string& key) {
    return text.find(key) != std::string::npos;
}

bool matchesKey(const Json& room, const std::string& key) {
    if (key.empty()) return true;
    return contains(textOf(member(room, "Title")), key) ||
           contains(textOf(member(room, "AnalystNickName")), key) ||
           textOf(member(room, "LiveSoundRoomId")) == key || textOf(member(room, "LiveId")) == key;
}

HttpReply roomPage(const HttpCall& call, Service& svc) {
    const Json& rooms = svc.state().data("rooms");
    const long long category = call.integer("CategoryId");
    const std::string key = call.text("KeyQuery");
    // "status" 0: rooms on air only; absent or 1: every room.
    const bool onAirOnly = !call.text("status").empty() && call.integer("status") == 0;
    std::vector<const Json*> rows;
    if (rooms.IsArray()) {
        for (const auto& room : rooms.GetArray()) {
            if (category != 0 && intOf(member(room, "CategoryId")) != category) continue;
            if (onAirOnly && intOf(member(room, "Status")) != kOnAir) continue;
            if (!matchesKey(room, key)) continue;
            rows.push_back(&room);
        }
    }
    const char* byKey = nullptr;
    switch (call.integer("flag")) {
        case 2:
            byKey = "CollectPerson";
            break;
        case 3:
            byKey = "LineUserCount";
            break;
        case 4:
            byKey = "LiveTime";
            break;
        default:
            break;
    }
    std::stable_sort(rows.begin(), rows.end(), [byKey](const Json* x, const Json* y) {
        if (byKey) return intOf(member(*x, byKey)) > intOf(member(*y, byKey));
        // Overall: rooms on air first, then by listeners.
        const bool xl = intOf(member(*x, "Status")) == kOnAir;
        const bool yl = intOf(member(*y, "Status")) == kOnAir;
        if (xl != yl) return xl;
        return intOf(member(*x, "LineUserCount")) > intOf(member(*y, "LineUserCount"));
    });
    return pageReply(call, rows);
}

HttpReply ownerPage(const HttpCall& call, Service& svc, const char* dataset) {
    const std::string owner = call.text("OwnerId");
    if (owner.empty()) return errorReply(1, "缺少用户编号");
    std::vector<const Json*> rows;
    const std::string key = call.text("KeyQuery");
    for (const Json* room : roomsOfOwner(svc.state(), dataset, owner)) {
        if (matchesKey(*room, key)) rows.push_back(room);
    }
    return pageReply(call, rows);
}

HttpReply roomPassword(const HttpCall& call, Service& svc) {
    const long long liveId = call.integer("LiveId");
    if (!roomById(svc.state().data("rooms"), liveId)) return errorReply(1, "直播间不存在");
    const Json& stored = member(svc.state().data("roompasswords"), std::to_string(liveId).c_str());
    if (!stored.IsString() || call.text("Password") != stored.GetString()) {
        return errorReply(1, "密码错误");
    }
    return jsonReply(replyObject());
}

}  // namespace

void registerRoomHandlers(HandlerTable& table) {
    table.addRequest("32234", collectedRooms);
    table.addRequest("50534", roomKinds);
    table.addRequest("51521", roomPage);
    table.addRequest("50517",
                     [](const HttpCall& c, Service& s) { return ownerPage(c, s, "collected"); });
    table.addRequest("50526",
                     [](const HttpCall& c, Service& s) { return ownerPage(c, s, "recent"); });
    table.addRequest("111002", roomPassword);
}

}  // namespace service
