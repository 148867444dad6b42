// Null tolerance: a JSON null read from a reply behaves as the empty value — its count and
// length are 0, a lookup in it gives nothing, its integer value is 0 and it equals only the
// empty text. platform::Value gives every null these answers; this header adds the lookups
// that hide null entries. Any thread (values are not shared across threads).
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

struct DictionaryNull {
    // The dictionary's value for the key, or none when it is missing or the null value.
    static platform::Value secureObjectForKey(const platform::Dictionary& dict,
                                              std::string_view key);
};

struct ArrayNull {
    // An array has no keys: always none.
    static platform::Value secureObjectForKey(const platform::Array& array, std::string_view key);
};

// The text a screen shows for a reply value: a text as it stands, a number in decimal, and no
// text for a null, a missing value or a container (never "<null>" or "(null)").
[[nodiscard]] std::string shownText(const platform::Value& v);
