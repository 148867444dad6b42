// 50519: the rooms of the analysts a user follows (data("follows"): owner -> analyst ids),
// those whose title or analyst name holds "KeyQuery" when one is given, paged by "PageIndex"
// and "PageSize".
#include <algorithm>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Builds one page of rooms by filtering the stored rooms, in their stored order, against the
// user's followed analysts and then against the search text. The matches are gathered first as
// pointers into the state, and only those on the requested page are copied into the reply. An
// empty search text matches every room, and the search is a plain byte comparison, so letter case
// counts. The state is only read here.
bool followedRoomMatches(const Json& room, const std::string& key) {
    if (key.empty()) return true;
    return textOf(member(room, "Title")).find(key) != std::string::npos ||
           textOf(member(room, "AnalystNickName")).find(key) != std::string::npos;
}

HttpReply followedAnalystRooms(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const std::string owner = call.text("OwnerId");
    const Json& followed = member(svc.state().data("follows"), owner.c_str());
    const Json& rooms = svc.state().data("rooms");
    std::vector<const Json*> rows;
    if (followed.IsArray() && rooms.IsArray()) {
        for (const auto& room : rooms.GetArray()) {
            const long long analyst = intOf(member(room, "AnalystId"));
            const bool follows = std::any_of(followed.Begin(), followed.End(),
                                             [&](const Json& id) { return intOf(id) == analyst; });
            if (follows && followedRoomMatches(room, call.text("KeyQuery"))) rows.push_back(&room);
        }
    }
    const long long size = std::max(1LL, call.integer("PageSize"));
    // Values below 1 count as 1 for both fields. With 7 matches, "PageSize" 5 and "PageIndex" 2,
    // first is 5 and the loop copies rows 5 and 6.
    const long long first = (std::max(1LL, call.integer("PageIndex")) - 1) * size;
    for (long long i = first; i < (long long)rows.size() && i < first + size; ++i)
        reply["Data"].PushBack(Json(*rows[std::size_t(i)], a), a);
    return jsonReply(reply);
}

}  // namespace

void registerFollowedRoomHandlers(HandlerTable& table) {
    table.addRequest("50519", followedAnalystRooms);
}

}  // namespace service
