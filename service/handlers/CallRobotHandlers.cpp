// 90365: the call robot's history, newest first, data("callpieces") a page at a time
// ("PageIndex" from 1, "PageSize"); a page past the end has an empty "Data". A request that
// names no "roomId" or "robotId" is refused (no "Data"). The calls' texts hold their prices,
// which only a user entitled to the calls sees: for anyone else ("uId" a guest or a user
// without access, see callNoticeFor) every page is empty.
//
// Access to the calls, data("roommarket") "callAccess":
//   {"entitled": [user id, ...], "throughAgency": [user id, ...]}
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr int kChargeNotice = 1;
constexpr int kAgencyNotice = 2;

bool listed(const Json& list, const std::string& user) {
    if (!list.IsArray()) return false;
    return std::any_of(list.Begin(), list.End(),
                       [&](const Json& id) { return textOf(id) == user; });
}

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
    if (all.IsArray() && callNoticeFor(svc.state(), call.text("uId")) == 0) {
        const long long first = (page - 1) * size;
        for (long long i = first; i < first + size && i < (long long)all.Size(); ++i)
            rows.PushBack(Json(all[rapidjson::SizeType(i)], a), a);
    }
    reply["Data"].Swap(rows);
    return jsonReply(reply);
}

}  // namespace

int callNoticeFor(State& state, const std::string& user) {
    const Json& access = member(state.data("roommarket"), "callAccess");
    if (user.empty()) return kChargeNotice;
    if (listed(member(access, "entitled"), user)) return 0;
    if (listed(member(access, "throughAgency"), user)) return kAgencyNotice;
    return kChargeNotice;
}

void entitleToCalls(State& state, const std::string& user) {
    Json& data = state.data("roommarket");
    auto& a = state.allocator();
    if (!data.IsObject()) data.SetObject();
    if (!data.HasMember("callAccess") || !data["callAccess"].IsObject()) {
        data.RemoveMember("callAccess");
        data.AddMember("callAccess", Json(rapidjson::kObjectType), a);
    }
    Json& access = data["callAccess"];
    if (!access.HasMember("entitled") || !access["entitled"].IsArray()) {
        access.RemoveMember("entitled");
        access.AddMember("entitled", Json(rapidjson::kArrayType), a);
    }
    if (!listed(access["entitled"], user)) access["entitled"].PushBack(text(user, a), a);
}

void registerCallRobotHandlers(HandlerTable& table) {
    table.addRequest("90365", callPieceHistory);
}

}  // namespace service
