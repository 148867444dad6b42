// 150624: the quote kinds tree (top-level kinds have "parentCode" -1), from data("categories").
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply quoteKinds(const HttpCall&, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& kinds = svc.state().data("categories");
    if (kinds.IsArray()) reply["Data"].CopyFrom(kinds, a);
    return jsonReply(reply);
}

}  // namespace

void registerQuoteKindHandlers(HandlerTable& table) {
    table.addRequest("150624", quoteKinds);
}

}  // namespace service
