// Cuts the packets that clients send on the TCP links from the front of a byte stream.
// Used by the link servers on their I/O thread and by tests; pure functions.
//
// Client packet, all integers big-endian:
//   offset size field
//   0      4    magic CA FE BA BE
//   4      1    command: 1 data packet, 2 heartbeat
//   5      4    session id
//   9      4    outer length L: bytes after these 15 (0 for a heartbeat)
//   13     1    package count
//   14     1    package order
//   -- data packet only (L >= 8) --
//   15     4    inner length (equals L)
//   19     2    type
//   21     2    reserved
//   23     L-8  body
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace service {

inline constexpr std::uint8_t kClientDataCommand = 1;
inline constexpr std::uint8_t kHeartbeatCommand = 2;
// Larger outer lengths are taken as a broken stream.
inline constexpr std::uint32_t kMaxClientPacket = 16 * 1024 * 1024;

struct InPacket {
    std::uint8_t command = 0;
    std::uint32_t sessionId = 0;
    std::uint32_t outerLength = 0;
    std::uint8_t packageCount = 0;
    std::uint8_t packageOrder = 0;
    int type = -1;  // -1: no type (heartbeat, broken packet)
    std::uint32_t innerLength = 0;
    std::string body;
    std::string raw;      // every byte the packet occupied
    std::string problem;  // empty for a well-formed packet
};

enum class CutStatus { kPacket, kNeedMore, kGarbage, kTooLarge };

struct CutResult {
    CutStatus status = CutStatus::kNeedMore;
    InPacket packet;           // kPacket; for kGarbage the skipped bytes are in packet.raw
    std::size_t consumed = 0;  // bytes to drop from the front of the stream
};

// Looks at [begin, end) and never reads past end. kGarbage skips the bytes before the next
// magic; kTooLarge means the stream cannot be trusted any more (the link closes it).
[[nodiscard]] CutResult cutPacket(const std::uint8_t* begin, const std::uint8_t* end);

}  // namespace service
