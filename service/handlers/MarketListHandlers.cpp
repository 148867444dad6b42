// 50511: the markets of one or more market groups ("MarketId": group ids joined by ","), from
// data("markets") (group id -> rows of "MarketId" and "MarketName"), in the order asked.
#include <sstream>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply marketGroups(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& groups = svc.state().data("markets");
    std::stringstream ids(call.text("MarketId"));
    std::string id;
    while (std::getline(ids, id, ',')) {
        const Json& rows = member(groups, id.c_str());
        if (!rows.IsArray()) continue;
        for (const auto& row : rows.GetArray()) reply["Data"].PushBack(Json(row, a), a);
    }
    return jsonReply(reply);
}

}  // namespace

void registerMarketListHandlers(HandlerTable& table) {
    table.addRequest("50511", marketGroups);
}

}  // namespace service
