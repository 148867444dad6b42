// Builds the packets the stand-in sends to clients on its TCP links, and the field forms
// inside their bodies. Written independently of the client's codec so that a fault in one
// is not mirrored in the other. Pure functions; any thread.
//
// Server data packet (command 254), 24 + n bytes, all integers big-endian:
//   offset size field
//   0      4    magic CA FE BA BE
//   4      1    command (254)
//   5      4    session id
//   9      4    outer length = 1 + inner length
//   13     1    package count
//   14     1    package order
//   15     1    flag (0)
//   16     4    inner length = n + 8
//   20     2    type
//   22     2    reserved (0)
//   24     n    body
// Control packet (command 253): exactly 16 bytes, the first 15 as above with outer length 1,
// then one zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace service {

inline constexpr std::uint8_t kDataCommand = 254;
inline constexpr std::uint8_t kControlCommand = 253;

// One packet to send. Defaults give an ordinary data packet.
struct OutPacket {
    int type = 0;
    std::string body;
    std::uint32_t sessionId = 1;
    std::uint8_t command = kDataCommand;
    std::uint8_t packageCount = 1;
    std::uint8_t packageOrder = 0;
    std::uint8_t flag = 0;
};

// The wire bytes of `packet`: the 16-byte control packet when its command is 253, otherwise
// the 24-byte header and the body (whatever the command byte says).
[[nodiscard]] std::string writePacket(const OutPacket& packet);

// Appends body fields in the link's big-endian forms.
class BodyWriter {
  public:
    BodyWriter& int16(std::int16_t v);
    BodyWriter& int32(std::int32_t v);
    BodyWriter& int64(std::int64_t v);
    BodyWriter& float32(float v);
    // 16-bit count then the bytes; text longer than 65535 bytes is cut to 65535.
    BodyWriter& shortString(std::string_view text);
    // 32-bit count then the bytes.
    BodyWriter& longString(std::string_view text);
    BodyWriter& raw(std::string_view bytes);

    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace service
