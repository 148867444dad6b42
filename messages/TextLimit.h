// TextLimit: the message field's limit, counted in UTF-16 code units as the text field's
// ranges are. A cut never splits a character (a surrogate pair stays whole). Pure functions.
#pragma once

#include <string>

#include "platform/render/AttributedText.h"

namespace TextLimit {

// Length in UTF-16 code units.
inline size_t length(const std::string& text) {
    return platform::utf16Length(text);
}

// The text with the UTF-16 range replaced.
inline std::string replaced(const std::string& text, platform::TextRange range,
                            const std::string& replacement) {
    const size_t from = platform::utf8OffsetOfUtf16(text, range.location);
    const size_t to = platform::utf8OffsetOfUtf16(text, range.end());
    return text.substr(0, from) + replacement + text.substr(to < from ? from : to);
}

// The longest start of the text that has at most `units` UTF-16 code units.
inline std::string prefix(const std::string& text, size_t units) {
    return text.substr(0, platform::utf8OffsetOfUtf16(text, units));
}

}  // namespace TextLimit
