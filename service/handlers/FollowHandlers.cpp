// 150060: the analysts a user follows, answered as a bare array of analyst records.
// data("follows") maps a user id to a list of analyst "UId"s (changed by 150075/150095);
// each is answered with its record of data("analysts"), else of data("analystprofiles").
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
        const Json& profiles = state.data("analystprofiles");
        for (const auto& id : ids.GetArray()) {
            // An analyst followed from the square may have no record of its own: its profile
            // stands in.
            const Json* found = nullptr;
            for (const Json* list : {&analysts, &profiles}) {
                if (!list->IsArray() || found) continue;
                for (const auto& analyst : list->GetArray()) {
                    if (intOf(member(analyst, "UId")) == intOf(id)) {
                        found = &analyst;
                        break;
                    }
                }
            }
            if (found) reply.PushBack(Json(*found, a), a);
        }
    }
    return jsonReply(reply);
}

}  // namespace

void registerFollowHandlers(HandlerTable& table) {
    table.addRequest("150060", followedAnalysts);
}

}  // namespace service
