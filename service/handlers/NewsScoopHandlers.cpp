// 160604: a page of the news scoops {"PageIndex", "PageSize"} -> {"Data": {"list": [scoops
// with "MengLiao_id", "Title", "Description", "Img", "Time"]}} from data("scoops")["list"].
// 160605: one article {"MengLiaoid"} -> {"Data": [{"Title", "Time", "Content"}]} from
// data("scoops")["articles"][id]; an unknown id gets no "Data".
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply scoopList(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    State& state = svc.state();
    std::lock_guard<std::recursive_mutex> lock(state.mutex());
    const Json& items = member(state.data("scoops"), "list");
    const long long index = std::max(1LL, call.integer("PageIndex"));
    const long long size = std::clamp(call.integer("PageSize"), 0LL, 100LL);
    Json list(rapidjson::kArrayType);
    const long long first = (index - 1) * size;
    for (long long i = first; items.IsArray() && i < first + size && i < (long long)items.Size();
         ++i)
        list.PushBack(Json(items[rapidjson::SizeType(i)], a), a);
    Json data(rapidjson::kObjectType);
    data.AddMember("list", list, a);
    reply["Data"] = data;
    return jsonReply(reply);
}

HttpReply scoopArticle(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    State& state = svc.state();
    std::lock_guard<std::recursive_mutex> lock(state.mutex());
    const std::string id = call.text("MengLiaoid");
    const Json& article = member(member(state.data("scoops"), "articles"), id.c_str());
    if (article.IsObject()) {
        Json data(rapidjson::kArrayType);
        data.PushBack(Json(article, a), a);
        reply["Data"] = data;
    } else {
        reply.RemoveMember("Data");
    }
    return jsonReply(reply);
}

}  // namespace

void registerNewsScoopHandlers(HandlerTable& table) {
    table.addRequest("160604", scoopList);
    table.addRequest("160605", scoopArticle);
}

}  // namespace service
