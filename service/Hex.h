// Hex text for bytes, as the control interface carries them. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace service {

[[nodiscard]] std::string toHex(std::string_view bytes);
// Accepts upper or lower case and ignores spaces; false for anything else or an odd count.
[[nodiscard]] bool fromHex(std::string_view hex, std::string& bytes);

}  // namespace service
