// The analysts' forecasts and their comments:
//   190360 a page of 10 forecasts by "PageIndex", of the analyst in "OwnerId" ("0": all)
//   190362 one forecast by "Id": "Data" [row]
//   131123 a praise of the forecast "LiveYcId" by "OwnerId": counted once per user ("Code" 0),
//          a second praise is refused ("Code" 1)
//   60095  a comment "commentContent" by "speakerId" on "ForecastId": "Data" [1], or [0] when
//          the text is empty or the forecast unknown
//   60096  the number of comments of "ForecastId": "Data" [{"DataCount": n}]
//   60097  the comments of "ForecastId", oldest first, paged by "PageIndex"/"PageSize"
// data("forecasts") holds the rows, data("comments") the comments (with their "ForecastId"),
// data("praises") the praising users per forecast (made on the first praise).
#include <ctime>
#include <vector>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Serves the forecast list and detail, praises and comments from rows kept in the shared state.
// The reading requests copy rows into a reply with its own allocator, while praising and
// commenting change the state with the state's allocator. Each of those two writes in two places:
// the list of praising users or of comments, and a running count on the forecast row, so the two
// must be changed together. The comment requests 60096 and 60097 share one filter and read the
// comments themselves, not the count on the row.
constexpr long long kForecastPageSize = 10;

// The pointer leads into the stored array, so changes made through it change the state. It must
// not be used after rows are added to or erased from "forecasts".
Json* forecastById(State& state, long long id) {
    Json& rows = state.data("forecasts");
    if (!rows.IsArray()) return nullptr;
    for (auto& row : rows.GetArray()) {
        if (intOf(member(row, "Id")) == id) return &row;
    }
    return nullptr;
}

// The key arrives as a pointer and not as a literal, so a newly added member gets its own copy of
// the name from the allocator. That must be the state's allocator, since the row outlives the
// request.
void addToForecastCount(Json& row, const char* key, JsonAlloc& alloc) {
    const long long n = intOf(member(row, key)) + 1;
    if (row.HasMember(key)) {
        row[key].SetInt64(n);
    } else {
        row.AddMember(Json(key, alloc), Json(static_cast<int64_t>(n)), alloc);
    }
}

HttpReply forecastPage(const HttpCall& call, Service& svc) {
    const std::string owner = call.text("OwnerId");
    const bool all = owner.empty() || owner == "0";
    long long index = call.integer("PageIndex");
    if (index <= 0) index = 1;
    std::vector<const Json*> rows;
    const Json& forecasts = svc.state().data("forecasts");
    if (forecasts.IsArray()) {
        for (const auto& row : forecasts.GetArray()) {
            if (all || textOf(member(row, "OwnerId")) == owner) rows.push_back(&row);
        }
    }
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    // Page 3 starts at row 20 and ends at row 29 at the latest; a start at or beyond the number of
    // rows leaves "Data" empty.
    const long long first = (index - 1) * kForecastPageSize;
    for (long long i = first;
         i < static_cast<long long>(rows.size()) && i < first + kForecastPageSize; ++i) {
        reply["Data"].PushBack(Json(*rows[static_cast<size_t>(i)], a), a);
    }
    return jsonReply(reply);
}

HttpReply forecastDetail(const HttpCall& call, Service& svc) {
    const Json* row = forecastById(svc.state(), call.integer("Id"));
    if (!row) return errorReply(1, "预测不存在");
    JsonDoc reply = replyObject();
    reply["Data"].PushBack(Json(*row, reply.GetAllocator()), reply.GetAllocator());
    return jsonReply(reply);
}

// Every refusal returns before the count is raised, which is what keeps it to one praise per user.
// A user id of "0" is treated like a missing one and must log in first.
HttpReply praiseForecast(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    auto& alloc = state.allocator();
    const std::string owner = call.text("OwnerId");
    if (owner.empty() || owner == "0") return errorReply(1, "请先登录");
    Json* row = forecastById(state, call.integer("LiveYcId"));
    if (!row) return errorReply(1, "预测不存在");
    Json& praises = state.data("praises");
    if (!praises.IsObject()) praises.SetObject();
    // The key is the stored row's own id as text, so the list of users belongs to the forecast
    // that was found.
    const std::string key = textOf(member(*row, "Id"));
    if (!praises.HasMember(key.c_str())) {
        praises.AddMember(text(key, alloc), Json(rapidjson::kArrayType), alloc);
    }
    Json& users = praises[key.c_str()];
    for (const auto& u : users.GetArray()) {
        if (textOf(u) == owner) return errorReply(1, "已经赞过了");
    }
    users.PushBack(text(owner, alloc), alloc);
    addToForecastCount(*row, "Praises", alloc);
    return jsonReply(replyObject());
}

// The nickname and head picture of a user of data("users").
const Json* forecastUserById(State& state, const std::string& id) {
    const Json& users = state.data("users");
    if (!users.IsArray()) return nullptr;
    for (const auto& u : users.GetArray()) {
        if (textOf(member(u, "UserId")) == id) return &u;
    }
    return nullptr;
}

HttpReply postComment(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    auto& alloc = state.allocator();
    const long long forecastId = call.integer("ForecastId");
    const std::string content = call.text("commentContent");
    const std::string speaker = call.text("speakerId");
    JsonDoc reply = replyObject();
    Json* row = forecastById(state, forecastId);
    // Checked before anything is stored, so a refused comment changes neither the comments nor the
    // row's count. A missing speaker is refused in the same way.
    if (!row || content.empty() || speaker.empty()) {
        reply["Data"].PushBack(0, reply.GetAllocator());
        return jsonReply(reply);
    }
    Json comment(rapidjson::kObjectType);
    const Json* user = forecastUserById(state, speaker);
    comment.AddMember("ForecastId", Json(static_cast<int64_t>(forecastId)), alloc);
    comment.AddMember("speakerId", text(speaker, alloc), alloc);
    // Name and picture are taken at posting time, so a later change of the user's record does not
    // reach old comments. A speaker without a record appears under the id, with an empty picture.
    comment.AddMember("speakerName",
                      text(user ? textOf(member(*user, "NickName")) : speaker, alloc), alloc);
    comment.AddMember("speakerIcon", text(user ? textOf(member(*user, "HeadImg")) : "", alloc),
                      alloc);
    comment.AddMember("commentDate", Json(static_cast<int64_t>(std::time(nullptr))), alloc);
    comment.AddMember("commentContent", text(content, alloc), alloc);
    Json& comments = state.data("comments");
    if (!comments.IsArray()) comments.SetArray();
    // PushBack moves the value into the array and leaves comment null, so all its members have to
    // be added before this. Appending also keeps the array oldest first, the order in which the
    // comment pages are read.
    comments.PushBack(comment, alloc);
    addToForecastCount(*row, "Comments", alloc);
    reply["Data"].PushBack(1, reply.GetAllocator());
    return jsonReply(reply);
}

// Returns pointers into the stored comments in array order. They hold only until "comments"
// changes, so callers use them at once within the same request.
std::vector<const Json*> commentsOf(State& state, long long forecastId) {
    std::vector<const Json*> out;
    const Json& comments = state.data("comments");
    if (!comments.IsArray()) return out;
    for (const auto& c : comments.GetArray()) {
        if (intOf(member(c, "ForecastId")) == forecastId) out.push_back(&c);
    }
    return out;
}

HttpReply commentCount(const HttpCall& call, Service& svc) {
    const auto n = commentsOf(svc.state(), call.integer("ForecastId")).size();
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    Json count(rapidjson::kObjectType);
    count.AddMember("DataCount", Json(static_cast<uint64_t>(n)), a);
    reply["Data"].PushBack(count, a);
    return jsonReply(reply);
}

HttpReply commentList(const HttpCall& call, Service& svc) {
    const auto rows = commentsOf(svc.state(), call.integer("ForecastId"));
    long long size = call.integer("PageSize");
    long long index = call.integer("PageIndex");
    if (size <= 0) size = 20;
    if (index <= 0) index = 1;
    const long long total = static_cast<long long>(rows.size());
    // Comparing by division avoids multiplying a huge page number, which could overflow. With 45
    // comments and a size of 20, total / size is 2: page 3 starts at 40 and gives 5 rows, while
    // page 4 is set to 45 and comes out empty.
    const long long first = (index - 1) > total / size ? total : (index - 1) * size;
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    // Counting from first, instead of comparing with first + size, keeps a very large page size
    // from overflowing the sum.
    for (long long i = first; i < total && i - first < size; ++i) {
        reply["Data"].PushBack(Json(*rows[static_cast<size_t>(i)], a), a);
    }
    return jsonReply(reply);
}

}  // namespace

void registerForecastHandlers(HandlerTable& table) {
    table.addRequest("190360", forecastPage);
    table.addRequest("190362", forecastDetail);
    table.addRequest("131123", praiseForecast);
    table.addRequest("60095", postComment);
    table.addRequest("60096", commentCount);
    table.addRequest("60097", commentList);
}

}  // namespace service
