// JsonHelper: one parsed JSON document (an object or an array), or one
// object under construction, with typed getters that never fail (a missing,
// null or mistyped entry gives the type's empty value) and typed setters.
// The main link parses chat messages with it; the room message records, the
// analyst-drawn lines and the group-management packet read and build their
// JSON through it. One thread at a time (the main thread in practice).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class JsonHelper {
  public:
    // Empty object, empty array, not an array.
    JsonHelper();

    static std::shared_ptr<JsonHelper> init();
    // A mutable copy of the dictionary (none gives an empty object).
    static std::shared_ptr<JsonHelper> initWithJosn(const platform::Dict& dict);
    // Parses UTF-8 JSON text (any top-level value is accepted): an object
    // fills the dictionary, an array the list; anything else leaves both empty.
    static std::shared_ptr<JsonHelper> initWithJosnString(std::string_view text);
    static std::shared_ptr<JsonHelper> initWithJosnData(const platform::Bytes& data);

    platform::Dict getRootDictionary() const { return m_json; }
    platform::List getRootArray() const { return m_array; }

    // Getters act on the dictionary only. Numbers must be JSON numbers (true
    // and false count); a text of digits is not a number.
    platform::List GetArray(std::string_view key) const;       // shared; nullptr if none
    platform::Dict GetDictionary(std::string_view key) const;  // shared; nullptr if none
    std::optional<std::string> GetString(std::string_view key) const;
    double GetDouble(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    int32_t GetInt(std::string_view key) const;
    int32_t GetLong(std::string_view key) const;
    int64_t GetLongLong(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    // Setters: true when stored (replacing any earlier value under the key);
    // false when the key, or the value of a container or text, is absent.
    bool SetArray(const platform::List& value, const std::optional<std::string>& key);
    bool SetDictionary(const platform::Dict& value, const std::optional<std::string>& key);
    bool SetString(const std::optional<std::string>& value, const std::optional<std::string>& key);
    bool SetDouble(double value, const std::optional<std::string>& key);
    bool SetFloat(float value, const std::optional<std::string>& key);
    bool SetInt(int32_t value, const std::optional<std::string>& key);
    bool SetLong(int32_t value, const std::optional<std::string>& key);
    bool SetLongLong(int64_t value, const std::optional<std::string>& key);
    bool SetBool(bool value, const std::optional<std::string>& key);

    // The dictionary as compact JSON text ("{}" when empty).
    std::string JsonString() const;
    // The dictionary as pretty-printed UTF-8 JSON; none (logged) when it
    // cannot be written.
    std::optional<platform::Bytes> JsonData() const;

    platform::Dict m_json;   // the object; empty for an array or a failed parse
    platform::List m_array;  // the elements of an array document
    bool m_isArray = false;

  private:
    void load(const platform::Value& parsed);
};
