/*
 * Checks cutPacket() on packets built by the test peer's helpers, some of them then altered byte
 * by byte at fixed header offsets. The cases cover whole packets in sequence, each possible short
 * read, stray bytes before a magic, and headers with inconsistent lengths.
 */
#include "service/PacketReader.h"

#include <gtest/gtest.h>

#include "service/TestPeer_test.h"

namespace service {
namespace {

using testing::clientPacket;
using testing::kHeartbeat;

// The result owns copies of the bytes, so passing a temporary string is fine.
CutResult cut(const std::string& bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return cutPacket(p, p + bytes.size());
}

TEST(PacketReader, CutsDataPacketsAndHeartbeats) {
    const std::string data = clientPacket(10018, R"({"roomId":"1"})", 0);
    // Two packets back to back show that the first cut stops at its own end and that consumed
    // leads exactly to the next one.
    const std::string stream = data + kHeartbeat;
    CutResult first = cut(stream);
    ASSERT_EQ(first.status, CutStatus::kPacket);
    EXPECT_EQ(first.consumed, data.size());
    EXPECT_EQ(first.packet.command, 1);
    EXPECT_EQ(first.packet.sessionId, 0u);
    EXPECT_EQ(first.packet.type, 10018);
    EXPECT_EQ(first.packet.body, R"({"roomId":"1"})");
    EXPECT_EQ(first.packet.raw, data);
    EXPECT_TRUE(first.packet.problem.empty());

    CutResult second = cut(stream.substr(first.consumed));
    ASSERT_EQ(second.status, CutStatus::kPacket);
    EXPECT_EQ(second.consumed, 15u);
    EXPECT_EQ(second.packet.command, 2);
    EXPECT_EQ(second.packet.sessionId, 1u);
    EXPECT_EQ(second.packet.type, -1);
    EXPECT_TRUE(second.packet.problem.empty());
}

TEST(PacketReader, WaitsForEveryByteOfAPacket) {
    const std::string data = clientPacket(10001, "abcdef");
    // Runs from the empty buffer to one byte short, so it splits the magic, both headers and the
    // body at every position.
    for (std::size_t n = 0; n < data.size(); ++n) {
        EXPECT_EQ(cut(data.substr(0, n)).status, CutStatus::kNeedMore) << n;
    }
    EXPECT_EQ(cut(data).status, CutStatus::kPacket);
    EXPECT_EQ(cut(clientPacket(10001, "")).packet.body, "");
}

TEST(PacketReader, SkipsBytesUpToTheNextMagic) {
    const std::string data = clientPacket(10001, "x");
    CutResult r = cut("junk" + data);
    ASSERT_EQ(r.status, CutStatus::kGarbage);
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_EQ(r.packet.raw, "junk");
    // A tail that may start a magic split across reads is kept.
    r = cut(std::string("zz\xCA\xFE", 4));
    ASSERT_EQ(r.status, CutStatus::kGarbage);
    EXPECT_EQ(r.consumed, 2u);
    // A buffer that is nothing but the start of a magic is not garbage; there is nothing in front
    // of it to skip.
    EXPECT_EQ(cut(std::string("\xCA\xFE", 2)).status, CutStatus::kNeedMore);
}

TEST(PacketReader, FlagsMalformedPackets) {
    std::string shortOuter = kHeartbeat;
    shortOuter[4] = 1;  // a data packet with outer length 0
    EXPECT_EQ(cut(shortOuter).packet.problem, "outer length below 8");

    std::string inner = clientPacket(10001, "ab");
    // Offset 18 is the low byte of the inner length, which was 10 for a two-byte body. The packet
    // is still cut and its type read, since the outer length decides the extent.
    inner[18] = 99;  // inner length no longer equals outer length
    CutResult r = cut(inner);
    ASSERT_EQ(r.status, CutStatus::kPacket);
    EXPECT_EQ(r.packet.type, 10001);
    EXPECT_EQ(r.packet.problem, "inner length differs from outer length");

    std::string huge = kHeartbeat;
    huge[4] = 1;
    // The top length byte makes the outer length 0x7F000000. Only 15 bytes are present, so this
    // also shows that the limit is tested before waiting for more.
    huge[9] = '\x7f';
    EXPECT_EQ(cut(huge).status, CutStatus::kTooLarge);
}

}  // namespace
}  // namespace service
