// 111001: the rooms of an organisation for the custom live page ("OrganId" 0: every room),
// those whose title holds "KeyQuery", paged by "PageIndex" and "PageSize".
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply organRooms(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& rooms = svc.state().data("rooms");
    const long long organ = call.integer("OrganId");
    const std::string key = call.text("KeyQuery");
    const long long size = std::max(1LL, call.integer("PageSize"));
    const long long first = (std::max(1LL, call.integer("PageIndex")) - 1) * size;
    long long seen = 0;
    if (rooms.IsArray()) {
        for (const auto& room : rooms.GetArray()) {
            if (organ != 0 && intOf(member(room, "OrganId")) != organ) continue;
            if (!key.empty() && textOf(member(room, "Title")).find(key) == std::string::npos)
                continue;
            if (seen++ < first) continue;
            if (seen > first + size) break;
            reply["Data"].PushBack(Json(room, a), a);
        }
    }
    return jsonReply(reply);
}

}  // namespace

void registerOrganRoomHandlers(HandlerTable& table) {
    table.addRequest("111001", organRooms);
}

}  // namespace service
