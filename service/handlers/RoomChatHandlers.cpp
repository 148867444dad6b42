// Room chat kept by the stand-in, and picture uploads from the room's chat panel.
//   history   State::roomChat(): room number -> the room's last kHistoryLimit chat records,
//             newest first (the order of "chart_records"); a room starts from the records of
//             data("roomchat") "history"
//   110205    {"userId", "orgImg" (Base64 of a JPEG or PNG), "tag"} -> "Data": [{"img",
//             "orgimg", "tag"}]: the addresses of a thumbnail and of the picture as sent,
//             which the stand-in then serves under "/pictures/upthumb/" and "/pictures/upload/"
//             with a name no other run of the stand-in gives (Service::nextUploadName).
//             Refused (Code 1) without a user id or when the text is not a picture.
#include <algorithm>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/render/Image.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr std::size_t kHistoryLimit = 50;
// The longest side of an uploaded picture's thumbnail, in pixels.
constexpr double kThumbSide = 200;

std::deque<std::string>& historyOfRoom(State& state, long long room) {
    auto [at, added] = state.roomChat().try_emplace(room);
    if (added) {
        const Json& seed = member(state.data("roomchat"), "history");
        if (seed.IsArray())
            for (const auto& r : seed.GetArray())
                if (at->second.size() < kHistoryLimit) at->second.push_back(toJson(r));
    }
    return at->second;
}

HttpReply uploadChatPicture(const HttpCall& call, Service& svc) {
    if (call.text("userId").empty()) return errorReply(1, "请先登录");
    const auto bytes = platform::Base64::decodeIgnoringWhitespace(call.text("orgImg"));
    if (!bytes) return errorReply(1, "图片格式错误");
    const auto picture = platform::Image::fromData(*bytes);
    if (!picture) return errorReply(1, "图片格式错误");
    const std::string id = svc.nextUploadName();
    svc.pictures().store("upload", id, std::string(bytes->begin(), bytes->end()));
    const platform::Size size = picture->size();
    const double scale = std::min(1.0, kThumbSide / std::max({size.width, size.height, 1.0}));
    auto thumb =
        picture->scaledTo({std::max(1.0, size.width * scale), std::max(1.0, size.height * scale)});
    const auto png = thumb ? thumb->encodePng() : std::vector<uint8_t>{};
    svc.pictures().store("upthumb", id, std::string(png.begin(), png.end()));

    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    Json row(rapidjson::kObjectType);
    row.AddMember("img", text(svc.pictureURL("upthumb", id), a), a);
    row.AddMember("orgimg", text(svc.pictureURL("upload", id), a), a);
    row.AddMember("tag", static_cast<int64_t>(call.integer("tag")), a);
    reply["Data"].PushBack(row, a);
    return jsonReply(reply);
}

}  // namespace

void keepRoomChat(State& state, long long room, const std::string& recordJson) {
    JsonDoc record;
    if (!parseJson(recordJson, record) || !record.IsObject()) return;
    auto& records = historyOfRoom(state, room);
    records.push_front(toJson(record));
    while (records.size() > kHistoryLimit) records.pop_back();
}

std::string roomChatHistory(State& state, long long room) {
    std::string history = "{\"chart_records\":[";
    bool first = true;
    for (const auto& r : historyOfRoom(state, room)) {
        if (!first) history += ',';
        history += r;
        first = false;
    }
    return history + "]}";
}

void registerRoomChatHandlers(HandlerTable& table) {
    table.addRequest("110205", uploadChatPicture);
}

}  // namespace service
