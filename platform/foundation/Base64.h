// Base64 (standard alphabet, "=" padding). Encoding writes no line breaks. Decoding is
// strict (only alphabet characters, padding required); the tolerant form also skips
// white space and line breaks. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

class Base64 {
  public:
    static std::string encode(const Bytes& bytes);
    static std::string encode(std::string_view bytes);
    // nullopt when the text is not strict Base64.
    static std::optional<Bytes> decode(std::string_view text);
    // Skips blanks, tabs and line breaks; anything else outside the alphabet fails.
    static std::optional<Bytes> decodeIgnoringWhitespace(std::string_view text);
};

}  // namespace platform
