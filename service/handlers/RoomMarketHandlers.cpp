// The live room's pushes from data("roommarket"), for the app's default run and for tests:
//   pushCallPiece(): the next of "calls" (a pushed call: {"status", "name", "level",
//     "percent", "last", "fail", "average"}) as packet 10038, its JSON text the whole body,
//     round and round, to every main-link connection whose identity may see the calls
//     (callNoticeFor); every other connection (a guest, a user without access, one that has
//     not identified) gets only the notice that stands in for the call, {"status": 1 or 2}.
//   pushRoomChartCommand(room): the next of "chartCommands" (each a list of chart states, as
//     JSON texts) as the analyst's chart command 20005 for the room, with the next sequence
//     number of "chartSequence" (from 1), to every main-link client.
#include <utility>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// The next item of a round-robin list and its counter; false when the list is empty.
bool nextOfRound(State& state, const char* listKey, const char* counterKey, std::string& json,
                 long long& counter) {
    std::lock_guard<std::recursive_mutex> lock(state.mutex());
    Json& data = state.data("roommarket");
    const Json& list = member(data, listKey);
    if (!list.IsArray() || list.Empty()) return false;
    counter = intOf(member(data, counterKey));
    json = toJson(list[rapidjson::SizeType(counter % list.Size())]);
    if (data.HasMember(counterKey)) data[counterKey].SetInt64(counter + 1);
    return true;
}

}  // namespace

std::size_t pushCallPiece(Service& svc) {
    std::string call;
    long long n = 0;
    if (!nextOfRound(svc.state(), "calls", "pushedCalls", call, n)) return 0;
    // Each connection by what its identity may see, decided before anything is sent.
    std::vector<std::pair<ConnectionId, std::string>> bodies;
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        for (const auto& c : svc.recorder().openConnections(Link::kMain)) {
            const int notice = callNoticeFor(svc.state(), c.identity);
            bodies.emplace_back(
                c.id, notice == 0 ? call : R"({"status":)" + std::to_string(notice) + "}");
        }
    }
    std::size_t sent = 0;
    for (const auto& [connection, body] : bodies)
        sent += svc.push(Link::kMain, OutPacket{.type = 10038, .body = body}, connection);
    return sent;
}

std::size_t pushRoomChartCommand(Service& svc, int32_t room) {
    std::string states;
    long long n = 0;
    if (!nextOfRound(svc.state(), "chartCommands", "chartSequence", states, n)) return 0;
    const std::string json = R"({"changeStates":[],"states":)" + states + "}";
    return svc.push(Link::kMain,
                    OutPacket{.type = 20005, .body = chartCommandBody(room, int32_t(n + 1), json)});
}

}  // namespace service
