// Small helpers over RapidJSON for the stand-in's handlers: tolerant readers (a missing key,
// a null or a wrong type gives the empty value) and compact writing. Any thread.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace service {

using Json = rapidjson::Value;
using JsonDoc = rapidjson::Document;
using JsonAlloc = rapidjson::Document::AllocatorType;

// Parses `text` into `doc`; false (and `doc` null) when it is not JSON.
[[nodiscard]] bool parseJson(std::string_view text, JsonDoc& doc);
[[nodiscard]] std::string toJson(const Json& value);
// The member `key` of an object, or a null value.
[[nodiscard]] const Json& member(const Json& object, const char* key);
// Text of a string, decimal text of a number, "true"/"false"; else "".
[[nodiscard]] std::string textOf(const Json& value);
// Integer of a number or of a numeric text; else 0.
[[nodiscard]] long long intOf(const Json& value);
[[nodiscard]] Json text(std::string_view s, JsonAlloc& alloc);

}  // namespace service
