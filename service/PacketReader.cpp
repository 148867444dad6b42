/*
 * Cuts one packet, or one run of stray bytes, from the front of a buffer and reports how many
 * bytes the caller must drop. The result starts as kNeedMore with nothing consumed, so each early
 * return for missing bytes leaves the stream as it was and the caller retries with more. Checks
 * run from magic to header to length to body, and no field is read before its bytes are known to
 * be there. A malformed packet whose length is usable is still cut whole, with the first fault
 * found in problem, so the stream stays in step.
 */
#include "service/PacketReader.h"

#include <algorithm>
#include <array>

namespace service {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {0xCA, 0xFE, 0xBA, 0xBE};
constexpr std::size_t kOuterHeader = 15;
constexpr std::size_t kInnerHeader = 8;

// Each byte is widened to 32 bits unsigned first; shifting a promoted int of 0x80 or more by 24
// would not fit in a signed int.
std::uint32_t big32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint16_t big16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

CutResult cutPacket(const std::uint8_t* begin, const std::uint8_t* end) {
    CutResult result;
    const std::size_t size = static_cast<std::size_t>(end - begin);
    // Only the bytes present are compared, so an empty buffer or a partial magic counts as a match
    // and ends in kNeedMore.
    const std::size_t magicAvailable = std::min(size, kMagic.size());
    if (!std::equal(begin, begin + magicAvailable, kMagic.begin())) {
        // Skip to the next place where the magic could start.
        const std::uint8_t* next = std::search(begin + 1, end, kMagic.begin(), kMagic.end());
        if (next == end) {
            // Keep a tail that may be the start of a magic split across reads.
            const std::uint8_t* tail = end - std::min<std::size_t>(size - 1, kMagic.size() - 1);
            while (tail < end && !std::equal(tail, end, kMagic.begin())) ++tail;
            // For "zz" followed by CA FE the tail starts at the second z, moves on to CA and
            // stops, so two bytes are skipped and two kept. With no match it reaches end and
            // everything is skipped.
            next = tail;
        }
        result.status = CutStatus::kGarbage;
        result.consumed = static_cast<std::size_t>(next - begin);
        result.packet.raw.assign(begin, next);
        result.packet.problem = "bytes without the magic";
        return result;
    }
    if (size < kOuterHeader) return result;

    InPacket& p = result.packet;
    p.command = begin[4];
    p.sessionId = big32(begin + 5);
    p.outerLength = big32(begin + 9);
    p.packageCount = begin[13];
    p.packageOrder = begin[14];
    // Tested before waiting for the body, or a broken length would make the link buffer up to 4
    // GiB.
    if (p.outerLength > kMaxClientPacket) {
        result.status = CutStatus::kTooLarge;
        result.consumed = size;
        p.problem = "outer length too large";
        return result;
    }
    const std::size_t total = kOuterHeader + p.outerLength;
    if (size < total) return result;

    p.raw.assign(begin, begin + total);
    result.consumed = total;
    result.status = CutStatus::kPacket;
    if (p.command == kHeartbeatCommand) {
        if (p.outerLength != 0) p.problem = "heartbeat with a non-zero length";
        return result;
    }
    if (p.command != kClientDataCommand) p.problem = "unknown command";
    // The fields below need 8 bytes after the outer header; type stays -1 here.
    if (p.outerLength < kInnerHeader) {
        if (p.problem.empty()) p.problem = "outer length below 8";
        return result;
    }
    p.innerLength = big32(begin + 15);
    p.type = big16(begin + 19);
    // The body's extent follows the outer length, whatever the inner length says.
    p.body.assign(begin + kOuterHeader + kInnerHeader, begin + total);
    if (p.innerLength != p.outerLength && p.problem.empty()) {
        p.problem = "inner length differs from outer length";
    }
    return result;
}

}  // namespace service
