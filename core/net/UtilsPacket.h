// The link packet codec: building the client's packets, cutting the server's
// packets from the front of a receive buffer, and reading the big-endian
// fields and length-prefixed strings of packet bodies. Every sender hands its
// body to CommonObject's send (which frames it with Utils::packageWithBody) or a
// packet it built to postData; each Link (core/net/Link.h) cuts what it reads
// with Utils::cutPacket. Main thread only.
//
// Client data packet (command 1), 23 + n bytes:
//   0  4  magic CA FE BA BE
//   4  1  command 1
//   5  4  session id (1; quote subscriptions 0)
//   9  4  outer length = n + 8
//   13 1  package count 1
//   14 1  package order 0
//   15 4  inner length = n + 8
//   19 2  type (low 16 bits)
//   21 2  reserved 0
//   23 n  body
// Heartbeat (command 2): the 15-byte outer header alone, outer length 0.
//
// Server data packet (command 254), 24 + n bytes:
//   0  4  magic CA FE BA BE
//   4  1  command 254
//   5  4  session id (stored, not interpreted)
//   9  4  outer length = 1 + inner length (bytes after the outer header)
//   13 1  package count      14 1 package order
//   15 1  flag (0 for every packet with a type and a body)
//   16 4  inner length = n + 8
//   20 2  type, signed 16-bit
//   22 2  reserved
//   24 n  body
// Server control packet (command 253): 16 bytes, outer header and one byte.
//
// Body field forms: short string = u16 count + bytes; long string = u32 count
// + bytes; integers signed big-endian 16/32/64-bit; float = IEEE-754 bits in
// a big-endian u32. All integers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/net/DataPackage.h"
#include "core/net/ReceiveBuffer.h"

namespace Utils {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kPacketMagic[4] = {0xCA, 0xFE, 0xBA, 0xBE};
inline constexpr size_t kClientHeaderLength = 23;
inline constexpr size_t kServerHeaderLength = 24;
inline constexpr size_t kOuterHeaderLength = 15;
inline constexpr size_t kControlPacketLength = 16;
inline constexpr uint8_t kCommandData = 1;
inline constexpr uint8_t kCommandHeartbeat = 2;
inline constexpr uint8_t kCommandControl = 253;
inline constexpr uint8_t kCommandServerData = 254;
// A declared outer length above this is not a packet of ours: the link closes.
inline constexpr uint32_t kMaxOuterLength = 16u * 1024 * 1024;

// ---- building ----

// The client data packet for `body` (empty body: 23 bytes, both lengths 8).
[[nodiscard]] Bytes packageWithBody(std::span<const uint8_t> body, int32_t requestType,
                                    uint32_t sessionId);
// The 15-byte heartbeat.
[[nodiscard]] Bytes packageHeartSessionId(uint32_t sessionId);
// The text's UTF-8 bytes behind a u32 count ("" gives 00 00 00 00).
[[nodiscard]] Bytes longStringToBytes(std::string_view text);
// The text's UTF-8 bytes behind a u16 count ("" gives 00 00). A text longer
// than 65,535 bytes is cut at that length so the count stays true.
[[nodiscard]] Bytes shortStringToBytes(std::string_view text);

// ---- cutting ----

// Which link's rules apply. The main link hands on the control packet and
// treats every command but 253 as a data packet; the second link takes only
// command 254 and skips everything else.
enum class LinkRules { Main, Second };

enum class CutStatus {
    Package,   // `package` holds the next packet
    NeedMore,  // no whole packet at the front yet; the bytes stay
    Overflow,  // a declared length above kMaxOuterLength: close the link
};

struct CutResult {
    CutStatus status = CutStatus::NeedMore;
    std::shared_ptr<DataPackage> package;
    // Bytes thrown away on the way: garbage before a magic, packets with a
    // non-zero flag byte or an inconsistent inner length, skipped commands.
    size_t droppedBytes = 0;
};

// One packet as cut, copying nothing: the header fields of DataPackage and its
// body as a view into the receive buffer. The view is valid until the
// buffer's next append (the links read each packet before they append the
// next read); whoever keeps a body longer copies it, e.g. with ownedPackage.
struct PacketView {
    std::span<const uint8_t> body;  // empty when the body length is 0 or there is none
    int32_t m_BodyLength = 0;
    int32_t m_PackageCount = 0;
    int32_t m_PackageOrder = 0;
    int32_t m_SessionId = 0;
    int32_t m_type = 0;
    int32_t m_command = -1;
};

struct CutView {
    CutStatus status = CutStatus::NeedMore;
    PacketView packet;  // the next packet when status is Package
    size_t droppedBytes = 0;
};

// Cuts the next packet from the front of `buffer`. Bytes that do not start
// with the magic are skipped up to the next magic; packets with a non-zero
// flag byte or an impossible inner length leave by their outer length and are
// dropped. Never reads past the buffer's end.
[[nodiscard]] CutView cutPacket(ReceiveBuffer& buffer, LinkRules rules);
// The same, the packet copied out of the buffer.
[[nodiscard]] CutResult cutPackage(ReceiveBuffer& buffer, LinkRules rules);
// A packet of its own, with a copy of the body.
[[nodiscard]] std::shared_ptr<DataPackage> ownedPackage(const PacketView& packet);

// The main link's receive buffer is the one its Link owns (CommonObject::receiveBuffer());
// these two work on it and are defined with CommonObject.
// Appends bytes just read to the main link's receive buffer.
void pushDataToCache(std::span<const uint8_t> bytes);
// The next packet cut from the main link's receive buffer, or null.
[[nodiscard]] std::shared_ptr<DataPackage> getDataPackage();
// A command-254 packet parsed from the start of `bytes` without consuming
// anything (m_command stays -1), or null.
[[nodiscard]] std::shared_ptr<DataPackage> parserWithDataPackage(std::span<const uint8_t> bytes);

// ---- reading body fields ----
// Each reader takes the whole body and an offset; a field that runs past the
// end of the body is not read: integers give 0, strings give nothing.

[[nodiscard]] bool fits(std::span<const uint8_t> bytes, size_t offest, size_t count);
[[nodiscard]] int16_t byteToShort(std::span<const uint8_t> bytes, size_t offest);
[[nodiscard]] int32_t byteToInt(std::span<const uint8_t> bytes, size_t offest);
// The u32 count of a long string.
[[nodiscard]] uint32_t byteToLong(std::span<const uint8_t> bytes, size_t offest);
[[nodiscard]] int64_t bytes2Long(std::span<const uint8_t> bytes, size_t offest);
// Bytes offset+4 .. offset+7: the low half of an 8-byte integer.
[[nodiscard]] int32_t bytes2LongShort(std::span<const uint8_t> bytes, size_t offest);
[[nodiscard]] float byte2float(std::span<const uint8_t> bytes, size_t index);
// The bytes of a short / long string (not decoded), or nothing when the count
// runs past the end of the body.
[[nodiscard]] std::optional<Bytes> byteToShortString(std::span<const uint8_t> bytes, size_t offest);
[[nodiscard]] std::optional<Bytes> byteToLongString(std::span<const uint8_t> bytes, size_t offest);

}  // namespace Utils
