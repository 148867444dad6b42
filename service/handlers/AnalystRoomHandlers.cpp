// The room lists of the analyst pages and the classification lists:
//   131190 an analyst's rooms ("AnalystsId"; "Category" is taken as given)
//   50523  the room ranking: "Flag" 1 most collected, 2 most listeners, else longest live
//   50521  the rooms of one market ("MarketId", the room's "CategoryId")
//   50515  the rooms on air now ("Status" 103)
// Each pages by "PageIndex" and "PageSize" and filters by "KeyQuery" where it is sent.
// Rows come from data("rooms") unchanged.
#include <algorithm>
#include <functional>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr long long kRoomOnAir = 103;

bool roomHasKey(const Json& room, const std::string& key) {
    if (key.empty()) return true;
    return textOf(member(room, "Title")).find(key) != std::string::npos ||
           textOf(member(room, "AnalystNickName")).find(key) != std::string::npos;
}

std::vector<const Json*> roomsWhere(Service& svc, const HttpCall& call,
                                    const std::function<bool(const Json&)>& keep) {
    std::vector<const Json*> rows;
    const Json& rooms = svc.state().data("rooms");
    const std::string key = call.text("KeyQuery");
    if (!rooms.IsArray()) return rows;
    for (const auto& room : rooms.GetArray()) {
        if (keep(room) && roomHasKey(room, key)) rows.push_back(&room);
    }
    return rows;
}

HttpReply roomsPaged(const HttpCall& call, const std::vector<const Json*>& rows) {
    long long size = call.integer("PageSize");
    long long index = call.integer("PageIndex");
    if (size <= 0) size = 30;
    if (index <= 0) index = 1;
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const long long total = static_cast<long long>(rows.size());
    // Huge page sizes ("2000000") are asked for "everything".
    const long long first = (index - 1) > total / size ? total : (index - 1) * size;
    for (long long i = first; i < total && i - first < size; ++i) {
        reply["Data"].PushBack(Json(*rows[static_cast<size_t>(i)], a), a);
    }
    return jsonReply(reply);
}

HttpReply analystRooms(const HttpCall& call, Service& svc) {
    const long long analyst = call.integer("AnalystsId");
    return roomsPaged(call, roomsWhere(svc, call, [analyst](const Json& room) {
                          return intOf(member(room, "AnalystId")) == analyst;
                      }));
}

HttpReply rankedRooms(const HttpCall& call, Service& svc) {
    auto rows = roomsWhere(svc, call, [](const Json&) { return true; });
    const long long flag = call.integer("Flag");
    const char* byKey = flag == 1 ? "CollectPerson" : (flag == 2 ? "LineUserCount" : "LiveTime");
    std::stable_sort(rows.begin(), rows.end(), [byKey](const Json* x, const Json* y) {
        return intOf(member(*x, byKey)) > intOf(member(*y, byKey));
    });
    return roomsPaged(call, rows);
}

HttpReply marketRooms(const HttpCall& call, Service& svc) {
    const long long market = call.integer("MarketId");
    return roomsPaged(call, roomsWhere(svc, call, [market](const Json& room) {
                          return intOf(member(room, "CategoryId")) == market;
                      }));
}

HttpReply roomsOnAir(const HttpCall& call, Service& svc) {
    return roomsPaged(call, roomsWhere(svc, call, [](const Json& room) {
                          return intOf(member(room, "Status")) == kRoomOnAir;
                      }));
}

}  // namespace

void registerAnalystRoomHandlers(HandlerTable& table) {
    table.addRequest("131190", analystRooms);
    table.addRequest("50523", rankedRooms);
    table.addRequest("50521", marketRooms);
    table.addRequest("50515", roomsOnAir);
}

}  // namespace service
