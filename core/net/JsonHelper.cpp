/*
 * Wraps one JSON document around a dictionary and a list, of which a parse fills at most one. Text
 * and byte input both go through initWithJosnString into load, and the typed getters, the setters
 * and the two writers then work on the dictionary alone. They use m_json without a null check, so
 * whatever replaces it must be non-null; the constructor starts it as an empty dictionary for that
 * reason.
 */
#include "core/net/JsonHelper.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

JsonHelper::JsonHelper() : m_json(platform::Dictionary::make()), m_array(platform::Array::make()) {}

std::shared_ptr<JsonHelper> JsonHelper::init() {
    return std::make_shared<JsonHelper>();
}

// Copies the dictionary so that entries set through the helper do not appear in the caller's one.
std::shared_ptr<JsonHelper> JsonHelper::initWithJosn(const platform::Dict& dict) {
    auto h = std::make_shared<JsonHelper>();
    if (dict) h->m_json = dict->mutableCopy();
    return h;
}

std::shared_ptr<JsonHelper> JsonHelper::initWithJosnString(std::string_view text) {
    auto h = std::make_shared<JsonHelper>();
    auto parsed = platform::Json::parse(text);
    if (parsed.isError()) {
        platform::log(parsed.error().message());
    } else {
        h->load(parsed.value());
    }
    return h;
}

std::shared_ptr<JsonHelper> JsonHelper::initWithJosnData(const platform::Bytes& data) {
    return initWithJosnString(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

// A bare value such as 12 is valid JSON and gets past the parser, but is turned away here with
// both containers still empty. The early return keeps the success message from being logged for
// it.
void JsonHelper::load(const platform::Value& parsed) {
    if (parsed.isDict()) {
        m_json = parsed.asDict();
    } else if (parsed.isList()) {
        m_array = parsed.asList();
        m_isArray = true;
    } else {
        platform::log("An error happened while deserializing the JSON data.");
        return;
    }
    platform::log("Successfully deserialized...");
}

// The list is the one inside the document, so changes to it show up there; callers must check for
// nullptr before use.
platform::List JsonHelper::GetArray(std::string_view key) const {
    return m_json->objectForKey(key).asList();
}

platform::Dict JsonHelper::GetDictionary(std::string_view key) const {
    return m_json->objectForKey(key).asDict();
}

std::optional<std::string> JsonHelper::GetString(std::string_view key) const {
    const platform::Value& v = m_json->objectForKey(key);
    if (!v.isString()) return std::nullopt;
    return v.string();
}

double JsonHelper::GetDouble(std::string_view key) const {
    const platform::Value& v = m_json->objectForKey(key);
    return v.isNumber() ? v.doubleValue() : 0.0;
}

float JsonHelper::GetFloat(std::string_view key) const {
    return static_cast<float>(GetDouble(key));
}

// A fraction is cut off, so 2.5 gives 2, and the text "7" gives 0 because it is not a number.
int64_t JsonHelper::GetLongLong(std::string_view key) const {
    const platform::Value& v = m_json->objectForKey(key);
    return v.isNumber() ? v.integerValue() : 0;
}

// Keeps just the low 32 bits: 8589934593 is 2 * 4294967296 + 1 and comes back as 1. Values that
// may pass the 32-bit range, such as millisecond times, need GetLongLong.
int32_t JsonHelper::GetInt(std::string_view key) const {
    return static_cast<int32_t>(GetLongLong(key));
}

int32_t JsonHelper::GetLong(std::string_view key) const {
    return GetInt(key);
}

// Tests the number before any rounding, so 0.5 is true here although GetInt gives 0 for it; the
// text "true" is false.
bool JsonHelper::GetBool(std::string_view key) const {
    const platform::Value& v = m_json->objectForKey(key);
    return v.isNumber() && v.doubleValue() != 0.0;
}

// A refused call leaves an earlier value under the key in place; it does not remove it.
bool JsonHelper::SetArray(const platform::List& value, const std::optional<std::string>& key) {
    if (!value || !key) return false;
    m_json->setObject(value, *key);
    return true;
}

bool JsonHelper::SetDictionary(const platform::Dict& value, const std::optional<std::string>& key) {
    if (!value || !key) return false;
    m_json->setObject(value, *key);
    return true;
}

// Absent and empty differ: std::nullopt is refused, while an empty string is stored.
bool JsonHelper::SetString(const std::optional<std::string>& value,
                           const std::optional<std::string>& key) {
    if (!value || !key) return false;
    m_json->setObject(*value, *key);
    return true;
}

bool JsonHelper::SetDouble(double value, const std::optional<std::string>& key) {
    if (!key) return false;
    m_json->setObject(value, *key);
    return true;
}

bool JsonHelper::SetFloat(float value, const std::optional<std::string>& key) {
    if (!key) return false;
    m_json->setObject(value, *key);
    return true;
}

bool JsonHelper::SetInt(int32_t value, const std::optional<std::string>& key) {
    if (!key) return false;
    m_json->setObject(value, *key);
    return true;
}

bool JsonHelper::SetLong(int32_t value, const std::optional<std::string>& key) {
    return SetInt(value, key);
}

bool JsonHelper::SetLongLong(int64_t value, const std::optional<std::string>& key) {
    if (!key) return false;
    m_json->setObject(value, *key);
    return true;
}

bool JsonHelper::SetBool(bool value, const std::optional<std::string>& key) {
    if (!key) return false;
    m_json->setObject(value, *key);
    return true;
}

// A failed write gives an empty string, which callers can tell from the "{}" of an empty
// dictionary.
std::string JsonHelper::JsonString() const {
    auto text = platform::Json::write(platform::Value(m_json));
    if (text.isError()) {
        platform::log("ERROR:" + text.error().message());
        return std::string();
    }
    return text.moveValue();
}

std::optional<platform::Bytes> JsonHelper::JsonData() const {
    auto text = platform::Json::writePretty(platform::Value(m_json));
    // The error test comes first so that value() is not read from a failed result; empty text
    // counts as a failure too, so returned bytes are never empty.
    if (text.isError() || text.value().empty()) {
        platform::log("ERROR:" + (text.isError() ? text.error().message() : std::string("empty")));
        return std::nullopt;
    }
    return platform::toBytes(text.value());
}
