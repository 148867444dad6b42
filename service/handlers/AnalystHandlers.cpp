// The analysts of the stand-in:
//   (110061, an analyst's profile by "UId", is answered with the users' profiles in
//   AccountHandlers.cpp)
//   150075 follow: "OwnerId" starts following "AttentionId" (data("follows"), which 150060
//          answers from)
//   150095 unfollow: the reverse
//   190390 the analyst square: "Categroy" 2 most fans first, 3 most active first, 1 every
//          analyst whose nickname or speciality holds "KeyQuery"; pages of 10 by "PageIndex"
// Rows come from data("analystprofiles") unchanged.
#include <algorithm>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr long long kSquarePageSize = 10;

// Adds (follow) or removes the analyst in the user's followed list.
HttpReply changeFollow(const HttpCall& call, Service& svc, bool follow) {
    const std::string owner = call.text("OwnerId");
    const long long analyst = call.integer("AttentionId");
    if (owner.empty() || owner == "0") return errorReply(1, "请先登录");
    if (analyst <= 0) return errorReply(1, "分析师不存在");
    State& state = svc.state();
    auto& alloc = state.allocator();
    Json& follows = state.data("follows");
    if (!follows.IsObject()) follows.SetObject();
    auto it = follows.FindMember(owner.c_str());
    if (it == follows.MemberEnd()) {
        follows.AddMember(text(owner, alloc), Json(rapidjson::kArrayType), alloc);
        it = follows.FindMember(owner.c_str());
    }
    Json& ids = it->value;
    if (!ids.IsArray()) ids.SetArray();
    bool present = false;
    for (auto i = ids.Begin(); i != ids.End();) {
        if (intOf(*i) == analyst) {
            present = true;
            if (!follow) {
                i = ids.Erase(i);
                continue;
            }
        }
        ++i;
    }
    if (follow && present) return errorReply(1, "已经关注过了");
    if (!follow && !present) return errorReply(1, "尚未关注");
    if (follow) ids.PushBack(Json(static_cast<int64_t>(analyst)), alloc);
    return jsonReply(replyObject(0, follow ? "关注成功" : "取消关注成功"));
}

bool analystMatches(const Json& row, const std::string& key) {
    if (key.empty()) return true;
    return textOf(member(row, "NickName")).find(key) != std::string::npos ||
           textOf(member(row, "SpecialtyItems")).find(key) != std::string::npos;
}

HttpReply analystSquare(const HttpCall& call, Service& svc) {
    const long long category = call.integer("Categroy");
    const std::string key = category == 1 ? call.text("KeyQuery") : std::string();
    long long index = call.integer("PageIndex");
    if (index <= 0) index = 1;
    std::vector<const Json*> rows;
    const Json& profiles = svc.state().data("analystprofiles");
    if (profiles.IsArray()) {
        for (const auto& p : profiles.GetArray()) {
            if (analystMatches(p, key)) rows.push_back(&p);
        }
    }
    const char* byKey = category == 2 ? "Fans" : (category == 3 ? "Active" : nullptr);
    if (byKey) {
        std::stable_sort(rows.begin(), rows.end(), [byKey](const Json* x, const Json* y) {
            return intOf(member(*x, byKey)) > intOf(member(*y, byKey));
        });
    }
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const long long first = (index - 1) * kSquarePageSize;
    for (long long i = first;
         i < static_cast<long long>(rows.size()) && i < first + kSquarePageSize; ++i) {
        reply["Data"].PushBack(Json(*rows[static_cast<size_t>(i)], a), a);
    }
    return jsonReply(reply);
}

}  // namespace

void registerAnalystHandlers(HandlerTable& table) {
    table.addRequest("150075",
                     [](const HttpCall& c, Service& s) { return changeFollow(c, s, true); });
    table.addRequest("150095",
                     [](const HttpCall& c, Service& s) { return changeFollow(c, s, false); });
    table.addRequest("190390", analystSquare);
}

}  // namespace service
