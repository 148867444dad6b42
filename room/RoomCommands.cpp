/*
 * Builds the JSON bodies of the control commands and puts bodies on the main link. Each body
 * function fixes the order of its three pairs, controlText joins them with cleaned values, and
 * controlEnvelope stores the result as a string inside the outer JSON. No state is kept between
 * calls.
 */
#include "room/RoomCommands.h"

#include "BuildSettings.h"
#include "core/net/CommonObject.h"
#include "platform/foundation/Json.h"

using namespace platform;

namespace RoomCommands {
namespace {

// The first three fields come as Value so the caller picks their JSON type: enter and leave write
// "1", like writes 1.
Bytes controlEnvelope(Value msgId, Value kind, Value command, const std::string& roomId,
                      const std::string& json) {
    auto envelope = Dictionary::makeWithDistinctKeys({
        {"MsgId", std::move(msgId)},
        {"SendKind", std::move(kind)},
        {"SendCommand", std::move(command)},
        {"RoomNumber", Value(roomId)},
        {"Domain", Value(std::string(FL_ROOM_DOMAIN))},
        {"Json", Value(json)},
    });
    // If writing fails, the body becomes an empty JSON object rather than no bytes.
    auto text = Json::write(Value(envelope)).valueOr(std::string("{}"));
    return Bytes(text.begin(), text.end());
}

}  // namespace

std::string controlValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    // Going byte by byte keeps UTF-8 whole, because the four ASCII characters taken out cannot
    // occur inside a multi-byte character.
    for (char c : value)
        if (c != '\'' && c != '"' && c != ',' && c != ':') out.push_back(c);
    return out;
}

std::string controlText(const std::pair<std::string, std::string> (&pairs)[3]) {
    std::string out = "{";
    for (int i = 0; i < 3; ++i) {
        if (i) out += ",";
        // Just the value is cleaned; keys go in as they are, so they have to be free of quotes,
        // commas and colons.
        out += "'" + pairs[i].first + "':'" + controlValue(pairs[i].second) + "'";
    }
    return out + "}";
}

Bytes enterBody(const std::string& roomId, const std::string& identity,
                const std::string& nickname) {
    const std::pair<std::string, std::string> pairs[3] = {
        {"identity", "3"}, {"account", identity}, {"nickname", nickname}};
    return controlEnvelope(Value("0"), Value("1"), Value("3"), roomId, controlText(pairs));
}

Bytes leaveBody(const std::string& roomId, const std::string& identity,
                const std::string& nickname) {
    const std::pair<std::string, std::string> pairs[3] = {
        {"account", identity}, {"nickname", nickname}, {"identity", "3"}};
    return controlEnvelope(Value("0"), Value("1"), Value("5"), roomId, controlText(pairs));
}

Bytes likeBody(const std::string& roomId, const std::string& userId, const std::string& nowMillis) {
    const std::pair<std::string, std::string> pairs[3] = {
        {"opttype", "1"}, {"operatorId", userId}, {"opttime", nowMillis}};
    return controlEnvelope(Value(0), Value(1), Value(16), roomId, controlText(pairs));
}

void send(const Bytes& body) {
    CommonObject::sharedInstance()->send(kRoomPacketType, body, kRoomSessionId);
}

}  // namespace RoomCommands
