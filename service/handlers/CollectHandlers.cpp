// 32232 / 32233: collecting and uncollecting a room ("roomId") for a user ("investorId") in
// data("collected") (user -> room ids). "Data" [1] when the list changed, [0] when the room
// was already collected (32232) or not collected (32233).
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Adds a room to or removes it from a user's list in the shared state, one function serving both
// requests through its add flag. A single scan for the room decides the outcome: finding it ends
// the call there, so the code after the loop runs only for a room that is not in the list. A
// missing user or a room id below 1 is refused before the state is touched.
HttpReply collectRoom(const HttpCall& call, Service& svc, bool add) {
    const std::string user = call.text("investorId");
    const long long room = call.integer("roomId");
    if (user.empty() || room <= 0) return errorReply(1, "参数错误");
    State& state = svc.state();
    auto& alloc = state.allocator();
    Json& collected = state.data("collected");
    if (!collected.IsObject()) collected.SetObject();
    if (!collected.HasMember(user.c_str()))
        collected.AddMember(text(user, alloc), Json(rapidjson::kArrayType), alloc);
    Json& ids = collected[user.c_str()];
    int changed = 0;
    for (auto it = ids.Begin(); it != ids.End(); ++it) {
        if (intOf(*it) != room) continue;
        if (!add) {
            // Erase shifts the later ids down and makes the iterator stale, which is harmless
            // because the function returns right after this match.
            ids.Erase(it);
            changed = 1;
        }
        JsonDoc reply = replyObject();
        reply["Data"].PushBack(changed, reply.GetAllocator());
        return jsonReply(reply);
    }
    if (add) {
        // Reached only when no stored id equals the room, so adding cannot create a duplicate.
        ids.PushBack(Json(static_cast<int64_t>(room)), alloc);
        changed = 1;
    }
    JsonDoc reply = replyObject();
    reply["Data"].PushBack(changed, reply.GetAllocator());
    return jsonReply(reply);
}

}  // namespace

void registerCollectHandlers(HandlerTable& table) {
    table.addRequest("32232",
                     [](const HttpCall& c, Service& s) { return collectRoom(c, s, true); });
    table.addRequest("32233",
                     [](const HttpCall& c, Service& s) { return collectRoom(c, s, false); });
}

}  // namespace service
