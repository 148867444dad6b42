/*
 * Checks the packet functions against literal header bytes, so that a wrong offset or byte order
 * shows even where a setter and its getter agree with each other. The packet tests cover size
 * limits, the headers of a new packet, the accessors, frame checking and the parsing of plain RTP
 * bytes. The last test covers the port allocator, with fixed starting counters for the wrap points
 * and a random one for the range.
 */
#include "liveaudio/rtp/RtpPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpPortAllocator.h"

namespace {

// Releases the packet at the end of the test, also when an ASSERT leaves it early. It must not be
// copied, as both copies would release the same reference.
struct PacketRef {
    IRtpPacket* p;
    explicit PacketRef(IRtpPacket* packet) : p(packet) {}
    ~PacketRef() {
        if (p != nullptr) p->Release();
    }
    IRtpPacket* operator->() const { return p; }
};

// Steps back over 12 bytes of RTP header and 8 of frame header, so index 8 is the first RTP byte.
const uint8_t* Frame(IRtpPacket* p) {
    return p->GetPayloadBuffer() - 20;
}

}  // namespace

TEST(RtpPacket, PayloadBounds) {
    // One byte more than the limit, so the refused size is still backed by real memory.
    std::vector<uint8_t> payload(64513, 0x5A);
    PacketRef max(CreateRtpPacket(payload.data(), 64512));
    ASSERT_NE(max.p, nullptr);
    EXPECT_EQ(max->GetPayloadSize(), 64512);
    EXPECT_EQ(Frame(max.p)[6], 0xFC);
    EXPECT_EQ(Frame(max.p)[7], 0x0C);  // 64524
    EXPECT_EQ(CreateRtpPacket(payload.data(), 64513), nullptr);
    EXPECT_EQ(CreateRtpPacket(payload.data(), 0), nullptr);
    EXPECT_EQ(CreateRtpPacket(nullptr, 10), nullptr);
    EXPECT_EQ(CreateRtpPacketBySize(0), nullptr);
    EXPECT_EQ(CreateRtpPacketBySize(64513), nullptr);
}

TEST(RtpPacket, NewPacketHeaders) {
    const uint8_t payload[80] = {1, 2, 3};
    PacketRef p(CreateRtpPacket(payload, sizeof(payload)));
    ASSERT_NE(p.p, nullptr);
    // Byte 7 is the length field's low byte, 80 + 12 = 92, and byte 8 is the RTP version byte.
    const uint8_t expect[20] = {0, 0, 0, 0, 0, 0, 0, 92, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Frame(p.p), expect, 20), 0);
    EXPECT_EQ(std::memcmp(p->GetPayloadBuffer(), payload, 80), 0);
    EXPECT_EQ(p->GetMagic(), 0u);
    uint16_t size = 0;
    const uint8_t* rtp = GetRtpFrameBuffer(p.p, &size);
    EXPECT_EQ(rtp, p->GetPayloadBuffer() - 12);
    EXPECT_EQ(size, 92);
    EXPECT_EQ(GetRtpFrameBuffer(nullptr, &size), nullptr);
    EXPECT_EQ(GetRtpFrameBuffer(p.p, nullptr), nullptr);
}

TEST(RtpPacket, Accessors) {
    PacketRef p(CreateRtpPacketBySize(4));
    p->SetSequence(0x1234);
    EXPECT_EQ(Frame(p.p)[10], 0x12);
    EXPECT_EQ(Frame(p.p)[11], 0x34);
    p->SetPayloadType(6);
    p->SetMarker(true);
    // Marker bit 0x80 and type 6 share this byte; setting one must leave the other alone.
    EXPECT_EQ(Frame(p.p)[9], 0x86);
    EXPECT_TRUE(p->GetMarker());
    EXPECT_EQ(p->GetPayloadType(), 6);
    p->SetPayloadType(0x7F);
    p->SetMarker(false);
    EXPECT_EQ(Frame(p.p)[9], 0x7F);
    p->SetTimeStamp(0xA1B2C3D4);
    p->SetSsrc(0x01020304);
    p->SetMmId(0xDEADBEEF);
    p->SetMmType(3);
    p->SetKeyFrame(true);
    p->SetFirstPacketOfFrame(true);
    EXPECT_EQ(p->GetTimeStamp(), 0xA1B2C3D4u);
    EXPECT_EQ(p->GetSsrc(), 0x01020304u);
    EXPECT_EQ(p->GetMmId(), 0xDEADBEEFu);
    EXPECT_EQ(Frame(p.p)[0], 0xDE);
    EXPECT_EQ(p->GetMmType(), 3);
    // Key frame 0x80 and first packet 0x40 together; clearing the first below must keep the
    // second.
    EXPECT_EQ(Frame(p.p)[5], 0xC0);
    p->SetKeyFrame(false);
    EXPECT_FALSE(p->GetKeyFrame());
    EXPECT_TRUE(p->GetFirstPacketOfFrame());
    p->SetMagic(77);
    EXPECT_EQ(p->GetMagic(), 77u);
}

TEST(RtpPacket, ValidFrame) {
    // The smallest valid frame: 8 + 12 + 1 payload byte, so the length field is 21 - 8 = 13.
    std::vector<uint8_t> f(21, 0);
    f[7] = 13;
    f[8] = 0x80;
    EXPECT_TRUE(IsValidRtpFrame(f.data(), 21));
    std::vector<uint8_t> twenty(f.begin(), f.begin() + 20);
    twenty[7] = 12;
    EXPECT_FALSE(IsValidRtpFrame(twenty.data(), 20));
    f[7] = 12;  // one short of the real size
    EXPECT_FALSE(IsValidRtpFrame(f.data(), 21));
    f[7] = 13;
    // In turn an extension bit, a padding bit, a CSRC count of 1 and version 0, each refused
    // because only 0x80 passes.
    for (uint8_t b0 : {0x90, 0xA0, 0x81, 0x00}) {
        f[8] = b0;
        EXPECT_FALSE(IsValidRtpFrame(f.data(), 21)) << int(b0);
    }
    EXPECT_FALSE(IsValidRtpFrame(nullptr, 21));
}

TEST(RtpPacket, ParseRules) {
    uint8_t header[12];
    // Junk start values show that the parser itself resets both outputs for a packet without
    // payload.
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(1);
    uint16_t size = 99;
    uint8_t bare[12] = {0x80, 6};
    EXPECT_EQ(ParseRtpPacket(bare, 12, header, &payload, &size), 1);
    EXPECT_EQ(payload, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(CreateRtpPacketFromRtp(bare, 12), nullptr);

    struct Case {
        std::vector<uint8_t> bytes;
        int ok;
        uint16_t payloadSize;
    };
    // The cut cases end just short: one CSRC needs 16 bytes and 15 are given, one extension word
    // needs 20 and 16 are given. The complete extension leaves 21 - 20 = 1 payload byte, and a
    // padding count of 9 exceeds the 3 bytes behind the header.
    const Case cases[] = {
        {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 0},           // version 1
        {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},                 // 11 bytes
        {{0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 0, 0},     // CSRC cut
        {{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 0},  // extension cut
        {{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 9, 9, 9, 7}, 1, 1},
        {{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 0}, 1, 2},  // padding byte 0 counts 1
        {{0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 9}, 0, 0},  // padding past the header
    };
    for (const Case& c : cases) {
        payload = nullptr;
        size = 0;
        EXPECT_EQ(ParseRtpPacket(c.bytes.data(), c.bytes.size(), header, &payload, &size), c.ok);
        EXPECT_EQ(size, c.payloadSize);
    }
    EXPECT_EQ(ParseRtpPacket(nullptr, 12, header, &payload, &size), 0);
}

TEST(RtpPacket, FromRtpDropsCsrcs) {
    std::vector<uint8_t> rtp = {0x82, 0x86, 0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8};
    rtp.insert(rtp.end(), 8, 0xEE);  // two CSRCs
    rtp.insert(rtp.end(), {0xA, 0xB, 0xC, 0xD});
    PacketRef p(CreateRtpPacketFromRtp(rtp.data(), rtp.size()));
    ASSERT_NE(p.p, nullptr);
    EXPECT_EQ(p->GetPayloadSize(), 4);
    EXPECT_EQ(Frame(p.p)[8], 0x80);
    EXPECT_EQ(p->GetSequence(), 0x1234);
    EXPECT_TRUE(p->GetMarker());
    EXPECT_EQ(p->GetPayloadType(), 6);
    EXPECT_EQ(p->GetSsrc(), 0x05060708u);
    EXPECT_EQ(p->GetPayloadBuffer()[3], 0xD);
    // Plain RTP bytes carry no frame header, so the id keeps the zero of a new packet.
    EXPECT_EQ(p->GetMmId(), 0u);
}

TEST(RtpPortAllocator, WrapsAndStaysEven) {
    CRtpPortAllocator at998(998);
    EXPECT_EQ(at998.AllocPort(), 3998);
    // The counter is now 1000, and 1000 % 999 = 1 gives 3001, lowered to 3000.
    EXPECT_EQ(at998.AllocPort(), 3000);
    EXPECT_EQ(at998.AllocPort(), 3002);
    CRtpPortAllocator random;
    // An even counter returns to its start after 32768 steps of 2, so 40000 calls pass through
    // every even value.
    for (int i = 0; i < 40000; ++i) {
        uint16_t port = random.AllocPort();
        ASSERT_EQ(port % 2, 0);
        ASSERT_GE(port, 3000);
        ASSERT_LE(port, 3998);
    }
    // Counter wrap at 65536: 65534 % 999 = 599 is odd, so 3598.
    CRtpPortAllocator atTop(65534);
    EXPECT_EQ(atTop.AllocPort(), 3598);
    EXPECT_EQ(atTop.AllocPort(), 3000);
}
