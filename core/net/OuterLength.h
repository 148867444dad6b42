// The outer length of a server data packet at the start of a read, for the links'
// older reassembly (returnBodyToData). Layout read (big-endian):
//   0: magic CA FE BA BE   4: command (254 for a data packet)   9: u32 outer length
// Never reads past the bytes given. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace LinkBodies {

[[nodiscard]] inline std::optional<int32_t> outerLengthOf254(std::span<const uint8_t> data) {
    if (data.size() < 13) return std::nullopt;
    if (data[0] != 0xCA || data[1] != 0xFE || data[2] != 0xBA || data[3] != 0xBE)
        return std::nullopt;
    if (data[4] != 254) return std::nullopt;
    const uint32_t length = uint32_t(data[9]) << 24 | uint32_t(data[10]) << 16 |
                            uint32_t(data[11]) << 8 | uint32_t(data[12]);
    return static_cast<int32_t>(length);
}

}  // namespace LinkBodies
