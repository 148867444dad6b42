// 90365: the call robot's history, newest first, data("callpieces") a page at a time
// ("PageIndex" from 1, "PageSize"); a page past the end has an empty "Data".
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply callPieceHistory(const HttpCall& call, Service& svc) {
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
