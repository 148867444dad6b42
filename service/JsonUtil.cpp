/*
 * Wraps RapidJSON so that lookups and conversions can be chained without type checks in between,
 * as in intOf(member(reply, "Data")): a failed lookup yields a null value, which the readers turn
 * into "" or 0.
 */
#include "service/JsonUtil.h"

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>

namespace service {

bool parseJson(std::string_view text, JsonDoc& doc) {
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        // A failed parse can leave a reused document with its earlier contents, which must not
        // pass for the new text.
        doc.SetNull();
        return false;
    }
    return true;
}

std::string toJson(const Json& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

const Json& member(const Json& object, const char* key) {
    // Static because callers get a reference, which must outlive this call.
    static const Json kNull;
    if (!object.IsObject()) return kNull;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? kNull : it->value;
}

std::string textOf(const Json& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsUint64()) return std::to_string(value.GetUint64());
    if (value.IsNumber()) return toJson(value);
    if (value.IsBool()) return value.GetBool() ? "true" : "false";
    return {};
}

long long intOf(const Json& value) {
    if (value.IsInt64()) return value.GetInt64();
    if (value.IsNumber()) {
        const double d = value.GetDouble();
        // Casting a double outside the range of long long is undefined, hence the bound just under
        // 2^63. Fractions are cut towards zero: -2.7 gives -2.
        return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<long long>(d) : 0;
    }
    if (value.IsString()) {
        const char* s = value.GetString();
        const char* e = s + value.GetStringLength();
        while (s < e && *s == ' ') ++s;
        long long v = 0;
        auto [p, ec] = std::from_chars(s, e, v);
        // Parsing stops at the first non-digit, so " 42px" gives 42; overflow or no digits gives
        // 0.
        return ec == std::errc() ? v : 0;
    }
    return 0;
}

Json text(std::string_view s, JsonAlloc& alloc) {
    return Json(s.data(), static_cast<rapidjson::SizeType>(s.size()), alloc);
}

}  // namespace service
