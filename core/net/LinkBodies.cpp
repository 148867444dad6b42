#include "core/net/LinkBodies.h"

#include <cstdint>
#include <limits>

#include "core/net/UtilsPacket.h"
#include "core/util/Notifications.h"
#include "platform/foundation/Json.h"

namespace LinkBodies {
namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Raw line breaks inside the message's string values travel through the JSON parser as
// placeholders; those between tokens are white space and stay as they are, so a message
// written over several lines still parses.
std::string escapeBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString && (c == '\r' || c == '\n')) {
            out += c == '\r' ? "@#$" : "^&*";
            escaped = false;
            continue;
        }
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        }
        out.push_back(c);
    }
    return out;
}
std::string restoreBreaks(std::string text) {
    return replaceAll(replaceAll(std::move(text), "@#$", "\r"), "^&*", "\n");
}

// Seconds to milliseconds, held at the ends of the 64-bit range rather than wrapped.
int64_t millisecondsOf(int64_t seconds) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 1000;
    if (seconds > kMax) seconds = kMax;
    if (seconds < -kMax) seconds = -kMax;
    return seconds * 1000;
}

// A field kept as it came: texts as they are, numbers in decimal; nothing for null.
std::optional<std::string> asStored(const platform::Value& v) {
    if (v.isNil()) return std::nullopt;
    if (v.isString()) return v.string();
    return v.description();
}

std::string asText(const platform::Value& v) {
    return v.isString() ? v.string() : asStored(v).value_or("");
}

// The content of a system message: the "msg" of a JSON object, the part after
// a single "msg:", or the text itself.
std::string systemContent(const std::string& text) {
    auto parsed = platform::Json::parse(text);
    if (parsed.isOk() && parsed.value().isDict()) return asText(parsed.value()["msg"]);
    const size_t first = text.find("msg:");
    if (first != std::string::npos && text.find("msg:", first + 1) == std::string::npos) {
        std::string rest = text.substr(first + 4);
        std::string out;
        for (char c : rest) {
            if (c != '"' && c != '}') out.push_back(c);
        }
        return out;
    }
    return text;
}

}  // namespace

platform::Value jsonOfBody(std::span<const uint8_t> body) {
    if (body.empty()) return {};  // not JSON; and an empty span may have no data pointer
    auto parsed = platform::Json::parse(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return parsed.isOk() ? parsed.value() : platform::Value();
}

platform::Dict roomMessage(std::span<const uint8_t> body) {
    if (body.empty()) return nullptr;
    return jsonOfBody(body).asDict();
}

std::string roomNotificationName(int64_t kind, int64_t command, bool secondLink) {
    if (kind == 1) {
        switch (command) {
            case 17:
                return Notifications::ZANCOUNTNOT;
            case 18:
                return Notifications::INITPLAYNOW;
            case 11:
                return Notifications::PLAYCOLOSE;
            case 12:
                return Notifications::GROUNTALK_HISTORY;
            case 4:
                return Notifications::entryroom;
            case 7:
                return Notifications::GROUNTALK;
            case 9:
                return secondLink ? Notifications::INITPLAYNOW : "";
            case 10:
                return secondLink ? "" : Notifications::RecvVideoData;
            default:
                return "";
        }
    }
    if (kind == 2) return command == 7 ? Notifications::GROUNTALK : "";
    return command == 12 ? Notifications::GROUNTALK_HISTORY : "";
}

platform::Value newsFlash(std::span<const uint8_t> body) {
    if (!Utils::fits(body, 0, 2)) return {};
    const size_t at = 2 + size_t(uint16_t(Utils::byteToShort(body, 0)));
    auto text = Utils::byteToLongString(body, at);
    if (!text) return {};
    return jsonOfBody(*text);
}

std::optional<platform::Bytes> pictureData(std::span<const uint8_t> body) {
    if (!Utils::fits(body, 8, 4)) return std::nullopt;
    const uint64_t countAt = 12 + uint64_t(Utils::byteToLong(body, 8));
    if (countAt > body.size() || !Utils::fits(body, size_t(countAt), 4)) return std::nullopt;
    const int32_t count = Utils::byteToInt(body, size_t(countAt));
    if (count < 0 || !Utils::fits(body, size_t(countAt) + 4, size_t(count))) return std::nullopt;
    const uint8_t* p = body.data() + countAt + 4;
    return platform::Bytes(p, p + count);
}

bool hidePicture(std::span<const uint8_t> body) {
    // Servers write the JSON as a long string (a 32-bit length) or as a short one (16-bit):
    // the long form is taken when its length fits the body, else the short one.
    for (auto text : {Utils::byteToLongString(body, 8), Utils::byteToShortString(body, 8)}) {
        if (!text) continue;
        const platform::Value json = jsonOfBody(*text);
        if (json.isDict()) return json["liveType"].intValue() == 1;
    }
    return false;
}

std::optional<PrivateData> chatMessage(std::span<const uint8_t> body, bool system) {
    if (!Utils::fits(body, 0, 2)) return std::nullopt;
    const size_t len1 = uint16_t(Utils::byteToShort(body, 0));
    if (!Utils::fits(body, 2 + len1, 2)) return std::nullopt;
    const size_t len2 = uint16_t(Utils::byteToShort(body, 2 + len1));
    auto bytes = Utils::byteToLongString(body, 4 + len1 + len2);
    if (!bytes || bytes->empty()) return std::nullopt;
    const std::string text = escapeBreaks(platform::toString(*bytes));
    auto parsed = platform::Json::parse(text);
    if (parsed.isError() || !parsed.value().isDict()) return std::nullopt;
    const platform::Value& json = parsed.value();

    PrivateData row;
    const int64_t addTime = json["AddTime"].integerValue();
    row.createTime = std::to_string(system ? millisecondsOf(addTime) : addTime);
    const std::string content = asText(json["Content"]);
    row.content = restoreBreaks(system ? systemContent(content) : content);
    row.isvoice = asStored(json["Pattern"]);
    row.roomId = std::to_string(json["RoomId"].integerValue());
    row.soundTime = asStored(json["SoundLong"]);
    row.soundName = restoreBreaks(asText(json["SoundUrl"]));
    row.userHeadUrl = asStored(json["UsersHeadImg"]);
    row.userid = asStored(json["UsersId"]);
    row.userNickName = asStored(json["UsersName"]);
    row.isStatus = asStored(json["status"]);
    row.issend = "1";
    if (json["catogry"].intValue() == 5) row.type = 8;
    return row;
}

}  // namespace LinkBodies
