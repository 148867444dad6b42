// 150060: the analysts a user follows, answered as a bare array of analyst records.
// data("follows") maps a user id to a list of analyst "UId"s.
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply followedAnalysts(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    JsonDoc reply;
    reply.SetArray();
    auto& a = reply.GetAllocator();
    const std::string owner = call.text("OwnerId");
    const Json& ids = member(state.data("follows"), owner.c_str());
    const Json& analysts = state.data("analysts");
    if (ids.IsArray() && analysts.IsArray()) {
        for (const auto& id : ids.GetArray()) {
            for (const auto& analyst : analysts.GetArray()) {
                if (intOf(member(analyst, "UId")) == intOf(id)) {
                    reply.PushBack(Json(analyst, a), a);
                    break;
                }
            }
        }
    }
    return jsonReply(reply);
}

}  // namespace

void registerFollowHandlers(HandlerTable& table) {
    table.addRequest("150060", followedAnalysts);
}

}  // namespace service
