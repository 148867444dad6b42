/*
 * Looks up and prints reply values so that null entries appear as absent or empty.
 */
#include "core/util/NullTolerance.h"

using platform::Value;

Value DictionaryNull::secureObjectForKey(const platform::Dictionary& dict, std::string_view key) {
    const Value& v = dict.objectForKey(key);
    // A stored null becomes none, leaving callers one absent case to test.
    if (v.isNull()) return Value();
    return v;
}

Value ArrayNull::secureObjectForKey(const platform::Array&, std::string_view) {
    return Value();
}

std::string shownText(const Value& v) {
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.description();
    return {};
}
