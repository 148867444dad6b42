// 160601: the latest news-flash items {"PageIndex", "PageSize"} -> {"Data": {"list": [items
// with "Title", "Content", "Time"]}}, from data("newsflash")["list"], newest first.
// pushNewsFlash(): the next of data("newsflash")["pushes"] ({"title", "content", "issuetime"})
// as packet 10015 to every main-link client, round and round.
#include <algorithm>

#include "service/PacketWriter.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply newsFlashList(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& items = member(svc.state().data("newsflash"), "list");
    const long long index = std::max(1LL, call.integer("PageIndex"));
    const long long size = std::clamp(call.integer("PageSize"), 0LL, 100LL);
    Json list(rapidjson::kArrayType);
    if (items.IsArray()) {
        const long long first = (index - 1) * size;
        for (long long i = first; i < first + size && i < (long long)items.Size(); ++i)
            list.PushBack(Json(items[rapidjson::SizeType(i)], a), a);
    }
    Json data(rapidjson::kObjectType);
    data.AddMember("list", list, a);
    reply["Data"] = data;
    return jsonReply(reply);
}

}  // namespace

std::size_t pushNewsFlash(Service& svc) {
    std::string json;
    {
        State& state = svc.state();
        std::lock_guard<std::recursive_mutex> lock(state.mutex());
        Json& news = state.data("newsflash");
        const Json& pushes = member(news, "pushes");
        if (!pushes.IsArray() || pushes.Empty()) return 0;
        const long long n = intOf(member(news, "pushed"));
        json = toJson(pushes[rapidjson::SizeType(n % pushes.Size())]);
        if (news.HasMember("pushed")) news["pushed"].SetInt64(n + 1);
    }
    BodyWriter w;
    w.shortString("").longString(json);
    return svc.push(Link::kMain, OutPacket{.type = 10015, .body = w.bytes()});
}

void registerNewsFlashListHandlers(HandlerTable& table) {
    table.addRequest("160601", newsFlashList);
}

}  // namespace service
