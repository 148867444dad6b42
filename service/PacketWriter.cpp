/*
 * Serialises packets and body fields into byte strings, with putBig() producing every integer. A
 * caller chains BodyWriter calls in wire order, since no field carries a tag or name, and hands
 * the resulting bytes to writePacket() as the body.
 */
#include "service/PacketWriter.h"

#include <bit>

namespace service {
namespace {

// Emits the lowest size bytes of v, highest first, and drops anything above them: 10005 in two
// bytes is 27 15.
void putBig(std::string& out, std::uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string writePacket(const OutPacket& packet) {
    std::string out;
    out.append("\xCA\xFE\xBA\xBE", 4);
    out.push_back(static_cast<char>(packet.command));
    putBig(out, packet.sessionId, 4);
    // Type, body and flag of the packet are ignored in this form.
    if (packet.command == kControlCommand) {
        putBig(out, 1, 4);
        out.push_back(static_cast<char>(packet.packageCount));
        out.push_back(static_cast<char>(packet.packageOrder));
        out.push_back('\0');
        return out;
    }
    // The 8 covers inner length, type and reserved field; the outer length adds the flag byte. A
    // body of 5 gives 13 and 14.
    const std::uint64_t inner = packet.body.size() + 8;
    putBig(out, inner + 1, 4);
    out.push_back(static_cast<char>(packet.packageCount));
    out.push_back(static_cast<char>(packet.packageOrder));
    out.push_back(static_cast<char>(packet.flag));
    putBig(out, inner, 4);
    putBig(out, static_cast<std::uint16_t>(packet.type), 2);
    putBig(out, 0, 2);
    out += packet.body;
    return out;
}

BodyWriter& BodyWriter::int16(std::int16_t v) {
    putBig(bytes_, static_cast<std::uint16_t>(v), 2);
    return *this;
}

BodyWriter& BodyWriter::int32(std::int32_t v) {
    putBig(bytes_, static_cast<std::uint32_t>(v), 4);
    return *this;
}

BodyWriter& BodyWriter::int64(std::int64_t v) {
    putBig(bytes_, static_cast<std::uint64_t>(v), 8);
    return *this;
}

BodyWriter& BodyWriter::float32(float v) {
    // Sends the bit pattern, not a converted number: 1.0 becomes 3F 80 00 00.
    putBig(bytes_, std::bit_cast<std::uint32_t>(v), 4);
    return *this;
}

BodyWriter& BodyWriter::shortString(std::string_view text) {
    // Without the cut, 65536 bytes would be announced as 0. It counts bytes, so it can split a
    // multi-byte character.
    if (text.size() > 0xffff) text = text.substr(0, 0xffff);
    putBig(bytes_, text.size(), 2);
    bytes_ += text;
    return *this;
}

BodyWriter& BodyWriter::longString(std::string_view text) {
    putBig(bytes_, text.size(), 4);
    bytes_ += text;
    return *this;
}

BodyWriter& BodyWriter::raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
}

}  // namespace service
