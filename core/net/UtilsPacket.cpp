/*
 * Builds outgoing packets and cuts incoming ones, and reads big-endian numbers and length-prefixed
 * strings from byte spans. Received bytes sit in a ReceiveBuffer; cutPacket takes at most one
 * packet off its front per call, directly for a whole data packet and through cutAnyPacket
 * otherwise, which resynchronises on the next magic. Both give a PacketView into the received
 * bytes, which ownedPackage turns into a DataPackage with its own body. No state is kept here, so
 * a partial packet stays in the buffer until a later call.
 */
#include "core/net/UtilsPacket.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Utils {
namespace {

// The casts come before the shifts: a byte of 0x80 or more shifted by 24 as a signed int would
// reach the sign bit.
uint32_t readU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t readU16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

void putU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

bool startsWithMagic(const uint8_t* p) {
    return std::memcmp(p, kPacketMagic, 4) == 0;
}

// Where the next magic starts in `bytes` (from `from`), or, when there is none,
// where a trailing partial magic may start (so those bytes are kept).
size_t nextMagic(std::span<const uint8_t> bytes, size_t from) {
    // `from` must not exceed the size. With six bytes of which only the last two begin a magic,
    // the result is 4, so those two survive until the rest arrives.
    const uint8_t* begin = bytes.data();
    const uint8_t* end = begin + bytes.size();
    const uint8_t* p = begin + from;
    while (p < end) {
        p = static_cast<const uint8_t*>(std::memchr(p, kPacketMagic[0], size_t(end - p)));
        if (p == nullptr) return bytes.size();
        const size_t left = size_t(end - p);
        if (std::memcmp(p, kPacketMagic, std::min<size_t>(left, 4)) == 0) return size_t(p - begin);
        ++p;
    }
    return bytes.size();
}

// Package and Drop carry the number of bytes to consume; NeedMore and Overflow leave the buffer as
// it is.
enum class Front { Package, Drop, NeedMore, Overflow };

struct FrontResult {
    Front kind = Front::NeedMore;
    size_t extent = 0;  // bytes the packet occupies (Package, Drop)
};

// Looks at a packet that starts with the magic at the front of `bytes`. Inlined: it runs
// once per packet cut.
[[gnu::always_inline]] inline FrontResult examineFront(std::span<const uint8_t> bytes,
                                                       LinkRules rules) {
    const uint8_t* p = bytes.data();
    const size_t size = bytes.size();
    // The fifth byte is the command, which decides the layout and so how many more bytes are
    // needed.
    if (size < 5) return {Front::NeedMore, 0};
    const uint8_t command = p[4];
    if (command == kCommandControl) {
        if (size < kControlPacketLength) return {Front::NeedMore, 0};
        return {rules == LinkRules::Main ? Front::Package : Front::Drop, kControlPacketLength};
    }
    if (rules == LinkRules::Second && command != kCommandServerData) {
        // Not a packet this link reads: step past the magic and look again.
        return {Front::Drop, 1};
    }
    // Under the Main rules every command but the control one is read with the data layout from
    // here on.
    if (size < kOuterHeaderLength) return {Front::NeedMore, 0};
    const uint32_t outer = readU32(p + 9);
    // Checked before waiting for the packet's bytes, so an absurd length is reported at once and
    // the cutter never waits for it to arrive.
    if (outer > kMaxOuterLength) return {Front::Overflow, 0};
    const size_t extent = kOuterHeaderLength + outer;
    // The inside is judged only once the packet is whole, so a malformed one is dropped by its
    // full extent and the next packet starts at the front.
    if (size < extent) return {Front::NeedMore, 0};
    // Flag byte, inner length, type and reserved must all lie inside the packet.
    if (outer < 1 + 8) return {Front::Drop, extent};
    if (p[15] != 0) return {Front::Drop, extent};
    const uint32_t inner = readU32(p + 16);
    // The inner length counts itself, the type and the reserved bytes (8) plus the body, but not
    // the flag byte. With outer 14, inner may be at most 13, which means a body of 5 bytes.
    if (inner < 8 || inner > outer - 1) return {Front::Drop, extent};
    return {Front::Package, extent};
}

// The header fields and body of a packet that examineFront found whole.
[[gnu::always_inline]] inline PacketView decode(const uint8_t* p, bool setCommand) {
    // `body` points into the bytes at `p` and is not copied, so it holds only while they stay in
    // place. Without setCommand, m_command keeps its default.
    PacketView packet;
    if (setCommand) packet.m_command = p[4];
    packet.m_SessionId = int32_t(readU32(p + 5));
    packet.m_PackageCount = p[13];
    packet.m_PackageOrder = p[14];
    // A control packet has no inner header, so the type and the body keep their defaults.
    if (p[4] == kCommandControl) return packet;
    // Cannot wrap: examineFront and the short path in cutPacket both refuse an inner length below
    // 8.
    const uint32_t bodyLength = readU32(p + 16) - 8;
    packet.m_BodyLength = int32_t(bodyLength);
    packet.m_type = int16_t(readU16(p + 20));
    if (bodyLength > 0) packet.body = {p + kServerHeaderLength, bodyLength};
    return packet;
}

}  // namespace

Bytes packageWithBody(std::span<const uint8_t> body, int32_t requestType, uint32_t sessionId) {
    // The same length goes into both fields: a body of 5 bytes gives 13 twice. Unlike the packets
    // decode reads, this layout has no flag byte between the outer header and the inner length, so
    // the body starts one byte earlier.
    const uint32_t length = uint32_t(body.size()) + 8;
    Bytes out(kClientHeaderLength + body.size());
    uint8_t* p = out.data();
    std::memcpy(p, kPacketMagic, 4);
    p[4] = kCommandData;
    putU32(p + 5, sessionId);
    putU32(p + 9, length);
    p[13] = 1;
    p[14] = 0;
    putU32(p + 15, length);
    putU16(p + 19, uint16_t(requestType & 0xFFFF));
    putU16(p + 21, 0);
    if (!body.empty()) std::memcpy(p + kClientHeaderLength, body.data(), body.size());
    return out;
}

// A heartbeat is the outer header alone, with length 0 and no type or body.
Bytes packageHeartSessionId(uint32_t sessionId) {
    Bytes out(kOuterHeaderLength);
    uint8_t* p = out.data();
    std::memcpy(p, kPacketMagic, 4);
    p[4] = kCommandHeartbeat;
    putU32(p + 5, sessionId);
    putU32(p + 9, 0);
    p[13] = 1;
    p[14] = 0;
    return out;
}

Bytes longStringToBytes(std::string_view text) {
    Bytes out(4 + text.size());
    putU32(out.data(), uint32_t(text.size()));
    if (!text.empty()) std::memcpy(out.data() + 4, text.data(), text.size());
    return out;
}

Bytes shortStringToBytes(std::string_view text) {
    // Text past 65535 bytes is cut to what the two-byte count can express, possibly in the middle
    // of a multi-byte character. "AB" becomes 00 02 41 42.
    const size_t count = std::min<size_t>(text.size(), 0xFFFF);
    Bytes out(2 + count);
    putU16(out.data(), uint16_t(count));
    if (count > 0) std::memcpy(out.data() + 2, text.data(), count);
    return out;
}

namespace {

// Every front but the usual one: garbage, partial packets, dropped and
// control packets, an overflowing length.
[[gnu::noinline]] CutView cutAnyPacket(ReceiveBuffer& buffer, LinkRules rules) {
    CutView result;
    for (;;) {
        // Fetched anew on each turn, because consume moves the front.
        std::span<const uint8_t> bytes = buffer.bytes();
        if (bytes.empty()) return result;
        if (bytes.size() < 4 || !startsWithMagic(bytes.data())) {
            // A partial magic alone waits for the rest; anything else is
            // skipped up to the next magic (or a partial one at the end).
            if (bytes.size() < 4 && std::memcmp(bytes.data(), kPacketMagic, bytes.size()) == 0) {
                return result;
            }
            // The search starts at 1 because the front has just been ruled out; this also makes
            // each turn consume at least one byte, so the loop ends.
            const size_t at = nextMagic(bytes, 1);
            result.droppedBytes += at;
            buffer.consume(at);
            continue;
        }
        const FrontResult front = examineFront(bytes, rules);
        switch (front.kind) {
            case Front::NeedMore:
                // droppedBytes may be non-zero here although no packet came out.
                return result;
            case Front::Overflow:
                // Nothing is consumed, so another call on the same bytes reports Overflow again.
                result.status = CutStatus::Overflow;
                return result;
            case Front::Drop:
                result.droppedBytes += front.extent;
                buffer.consume(front.extent);
                continue;
            case Front::Package:
                result.status = CutStatus::Package;
                result.packet = decode(bytes.data(), rules == LinkRules::Main);
                buffer.consume(front.extent);
                return result;
        }
    }
}

}  // namespace

CutView cutPacket(ReceiveBuffer& buffer, LinkRules rules) {
    // The usual front, a whole well-formed data packet, is taken here with the
    // checks examineFront makes for command 254; everything else goes the long way.
    const std::span<const uint8_t> bytes = buffer.bytes();
    const uint8_t* p = bytes.data();
    // No check of `rules` is needed, as both kinds of link read this command. Nothing is consumed
    // until every check has passed, so cutAnyPacket starts from an untouched buffer.
    if (bytes.size() >= kOuterHeaderLength && startsWithMagic(p) && p[4] == kCommandServerData) {
        const uint32_t outer = readU32(p + 9);
        const size_t extent = kOuterHeaderLength + outer;
        if (outer <= kMaxOuterLength && outer >= 1 + 8 && bytes.size() >= extent && p[15] == 0) {
            const uint32_t inner = readU32(p + 16);
            if (inner >= 8 && inner <= outer - 1) {
                CutView result;
                result.status = CutStatus::Package;
                result.packet = decode(p, rules == LinkRules::Main);
                buffer.consume(extent);
                return result;
            }
        }
    }
    return cutAnyPacket(buffer, rules);
}

CutResult cutPackage(ReceiveBuffer& buffer, LinkRules rules) {
    const CutView cut = cutPacket(buffer, rules);
    CutResult result;
    result.status = cut.status;
    result.droppedBytes = cut.droppedBytes;
    // The body is copied before returning, so the package does not depend on the buffer. For any
    // other status it stays null.
    if (cut.status == CutStatus::Package) result.package = ownedPackage(cut.packet);
    return result;
}

std::shared_ptr<DataPackage> ownedPackage(const PacketView& packet) {
    auto package = std::make_shared<DataPackage>();
    package->m_body.assign(packet.body.begin(), packet.body.end());
    package->m_BodyLength = packet.m_BodyLength;
    package->m_PackageCount = packet.m_PackageCount;
    package->m_PackageOrder = packet.m_PackageOrder;
    package->m_SessionId = packet.m_SessionId;
    package->m_type = packet.m_type;
    package->m_command = packet.m_command;
    return package;
}

// Reads one packet at the very start of `bytes`, with no search for a magic; bytes after it are
// ignored. Anything incomplete, malformed or of another command gives null, and m_command is left
// at its default.
std::shared_ptr<DataPackage> parserWithDataPackage(std::span<const uint8_t> bytes) {
    if (bytes.size() < kClientHeaderLength || !startsWithMagic(bytes.data())) return nullptr;
    if (bytes[4] != kCommandServerData) return nullptr;
    const FrontResult front = examineFront(bytes, LinkRules::Second);
    if (front.kind != Front::Package) return nullptr;
    return ownedPackage(decode(bytes.data(), false));
}

bool fits(std::span<const uint8_t> bytes, size_t offest, size_t count) {
    // Subtracting instead of adding keeps a huge offset or count from wrapping. For 10 bytes,
    // offset 8 and count 4, it compares 4 with 2 and refuses.
    return offest <= bytes.size() && count <= bytes.size() - offest;
}

// As in the other number readers below, 0 also stands for a read past the end; callers that must
// tell the two apart can ask fits first.
int16_t byteToShort(std::span<const uint8_t> bytes, size_t offest) {
    return fits(bytes, offest, 2) ? int16_t(readU16(bytes.data() + offest)) : 0;
}

int32_t byteToInt(std::span<const uint8_t> bytes, size_t offest) {
    return fits(bytes, offest, 4) ? int32_t(readU32(bytes.data() + offest)) : 0;
}

// Reads four bytes, not eight, and differs from byteToInt only in sign: FF FF FF FF is 4294967295
// here and -1 there.
uint32_t byteToLong(std::span<const uint8_t> bytes, size_t offest) {
    return fits(bytes, offest, 4) ? readU32(bytes.data() + offest) : 0;
}

int64_t bytes2Long(std::span<const uint8_t> bytes, size_t offest) {
    if (!fits(bytes, offest, 8)) return 0;
    const uint8_t* p = bytes.data() + offest;
    return int64_t((uint64_t(readU32(p)) << 32) | readU32(p + 4));
}

// The low half of an eight-byte number. All eight bytes must be present, though only the last four
// are used.
int32_t bytes2LongShort(std::span<const uint8_t> bytes, size_t offest) {
    return fits(bytes, offest, 8) ? int32_t(readU32(bytes.data() + offest + 4)) : 0;
}

float byte2float(std::span<const uint8_t> bytes, size_t index) {
    // The four bytes are the bit pattern of the float, not an integer to convert: 3F 80 00 00
    // gives 1.0.
    return fits(bytes, index, 4) ? std::bit_cast<float>(readU32(bytes.data() + index)) : 0.0f;
}

// Reverses shortStringToBytes. A count of 0 gives empty Bytes, while a count that runs past the
// end gives nullopt instead of a shortened string: 00 03 followed by two bytes is refused.
std::optional<Bytes> byteToShortString(std::span<const uint8_t> bytes, size_t offest) {
    if (!fits(bytes, offest, 2)) return std::nullopt;
    const size_t count = readU16(bytes.data() + offest);
    if (!fits(bytes, offest + 2, count)) return std::nullopt;
    const uint8_t* p = bytes.data() + offest + 2;
    return Bytes(p, p + count);
}

std::optional<Bytes> byteToLongString(std::span<const uint8_t> bytes, size_t offest) {
    if (!fits(bytes, offest, 4)) return std::nullopt;
    const size_t count = readU32(bytes.data() + offest);
    // The count comes from the data, so it is checked against the bytes left before anything is
    // allocated.
    if (!fits(bytes, offest + 4, count)) return std::nullopt;
    const uint8_t* p = bytes.data() + offest + 4;
    return Bytes(p, p + count);
}

}  // namespace Utils
