// 32234: a user's collected rooms. data("collected") maps a user id to a list of room
// "LiveId"s; the rows come from data("rooms").
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply collectedRooms(const HttpCall& call, Service& svc) {
    const std::string owner = call.text("OwnerId");
    if (owner.empty()) return errorReply(-1, "缺少用户编号");
    State& state = svc.state();
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& ids = member(state.data("collected"), owner.c_str());
    const Json& rooms = state.data("rooms");
    if (ids.IsArray() && rooms.IsArray()) {
        for (const auto& id : ids.GetArray()) {
            for (const auto& room : rooms.GetArray()) {
                if (intOf(member(room, "LiveId")) == intOf(id)) {
                    reply["Data"].PushBack(Json(room, a), a);
                    break;
                }
            }
        }
    }
    return jsonReply(reply);
}

}  // namespace

void registerRoomHandlers(HandlerTable& table) {
    table.addRequest("32234", collectedRooms);
}

}  // namespace service
