// 90365: the call robot's history, newest first, data("callpieces") a page at a time
// ("PageIndex" from 1, "PageSize"); a page past the end has an empty "Data". A request that
// names no "roomId" or "robotId" is refused (no "Data").
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply callPieceHistory(const HttpCall& call, Service& svc) {
    // The history is a room's robot's: without both there is none to give.
    if (call.text("roomId").empty() || call.text("robotId").empty()) {
        JsonDoc refused = replyObject(-1, "缺少房间或机器人");
        refused.RemoveMember("Data");
        return jsonReply(refused);
    }
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    Json rows(rapidjson::kArrayType);
    const long long page = std::max(1LL, call.integer("PageIndex"));
    const long long size = std::clamp(call.integer("PageSize"), 1LL, 100LL);
    const Json& all = svc.state().data("callpieces");
    if (all.IsArray()) {
        const long long first = (page - 1) * size;
        for (long long i = first; i < first + size && i < (long long)all.Size(); ++i)
            rows.PushBack(Json(all[rapidjson::SizeType(i)], a), a);
    }
    reply["Data"].Swap(rows);
    return jsonReply(reply);
}

}  // namespace

void registerCallRobotHandlers(HandlerTable& table) {
    table.addRequest("90365", callPieceHistory);
}

}  // namespace service
