// 160602: one day of the finance calendar {"PageIndex", "PageSize", "ChooseDay"} ->
// {"Data": {"list": [events], "PreviousDay", "NextDay"}}. data("calendar")["days"] is an
// array of {"Day": day value, "list": [events]} in date order; "ChooseDay" 0 is the day
// data("calendar")["today"]. The neighbours are the days before and after in that array
// (0 at either end); an unknown day has no events and neighbours 0.
#include <algorithm>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

HttpReply financeCalendarDay(const HttpCall& call, Service& svc) {
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    State& state = svc.state();
    std::lock_guard<std::recursive_mutex> lock(state.mutex());
    const Json& calendar = state.data("calendar");
    const Json& days = member(calendar, "days");
    long long day = call.integer("ChooseDay");
    if (day == 0) day = intOf(member(calendar, "today"));
    const long long index = std::max(1LL, call.integer("PageIndex"));
    const long long size = std::clamp(call.integer("PageSize"), 0LL, 100LL);
    Json list(rapidjson::kArrayType);
    long long previous = 0, next = 0;
    for (rapidjson::SizeType i = 0; days.IsArray() && i < days.Size(); ++i) {
        if (intOf(member(days[i], "Day")) != day) continue;
        if (i > 0) previous = intOf(member(days[i - 1], "Day"));
        if (i + 1 < days.Size()) next = intOf(member(days[i + 1], "Day"));
        const Json& events = member(days[i], "list");
        const long long first = (index - 1) * size;
        for (long long k = first;
             events.IsArray() && k < first + size && k < (long long)events.Size(); ++k)
            list.PushBack(Json(events[rapidjson::SizeType(k)], a), a);
        break;
    }
    Json data(rapidjson::kObjectType);
    data.AddMember("list", list, a);
    data.AddMember("PreviousDay", Json(int64_t(previous)), a);
    data.AddMember("NextDay", Json(int64_t(next)), a);
    reply["Data"] = data;
    return jsonReply(reply);
}

}  // namespace

void registerNewsCalendarHandlers(HandlerTable& table) {
    table.addRequest("160602", financeCalendarDay);
}

}  // namespace service
