/*
 * Checks the packet codec against bytes spelled out by hand, so builder and cutter are each held
 * to the wire format and not to each other. The builder tests compare whole packets with hex text.
 * The cutting tests append hand-made packets to a ReceiveBuffer, whole or in pieces, and look at
 * the status, the fields, the dropped count and what stays behind. The closing tests hold the
 * buffer against a simple model and the views against owned copies. The cache test works on the
 * main link's shared buffer, so it clears that first and resets CommonObject at the end.
 */
#include "core/net/UtilsPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "core/net/CommonObject.h"

namespace {

using Utils::Bytes;

// Turns hex text into bytes two digits at a time. Spaces may stand between pairs but not inside
// one, and a single digit left at the end is ignored because the loop needs two characters.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A server data packet written by hand, independent of the codec.
Bytes handPacket(int type, const Bytes& body, uint8_t flag = 0, uint32_t session = 7) {
    Bytes p = {0xCA, 0xFE, 0xBA, 0xBE, 254};
    // Shifts by 24, 16, 8 and 0, so the highest byte goes out first whatever the byte order of the
    // host.
    auto u32 = [&p](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(v >> s));
    };
    u32(session);
    u32(uint32_t(body.size()) + 9);
    p.push_back(3);  // count
    p.push_back(4);  // order
    p.push_back(flag);
    u32(uint32_t(body.size()) + 8);
    // A negative type keeps its two's complement bits: -2 is written as FF FE, which the cutter
    // must read back as signed.
    p.push_back(uint8_t(type >> 8));
    p.push_back(uint8_t(type));
    p.push_back(0);
    p.push_back(0);
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Command 253 with session 9, outer length 1, count 1 and order 2. The single byte after the outer
// header makes 16 bytes, and there is no type or inner length to read.
Bytes controlPacket() {
    return hex("CAFEBABE FD 00000009 00000001 01 02 00");
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes joinBytes(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(UtilsPacket, HeartbeatIsExact) {
    EXPECT_EQ(Utils::packageHeartSessionId(1), hex("CA FE BA BE 02 00 00 00 01 00 00 00 00 01 00"));
}

TEST(UtilsPacket, DataPacketLayout) {
    // Five body bytes give both lengths 5 + 8 = 13, or 0D, and type 10018 is 27 22.
    EXPECT_EQ(Utils::packageWithBody(text("hello"), 10018, 1),
              hex("CAFEBABE 01 00000001 0000000D 01 00 0000000D 2722 0000 68656C6C6F"));
    EXPECT_EQ(Utils::packageWithBody({}, 10001, 0),
              hex("CAFEBABE 01 00000000 00000008 01 00 00000008 2711 0000"));
    // Only the low 16 bits of the type are written.
    EXPECT_EQ(Utils::packageWithBody({}, 0x12345, 1)[19], 0x23);
}

TEST(UtilsPacket, StringWriters) {
    EXPECT_EQ(Utils::shortStringToBytes(""), hex("0000"));
    EXPECT_EQ(Utils::longStringToBytes(""), hex("00000000"));
    EXPECT_EQ(Utils::longStringToBytes("42"), hex("00000002 3432"));
    // The count is in bytes, not characters: this one character takes three bytes in UTF-8.
    EXPECT_EQ(Utils::shortStringToBytes("中"), hex("0003 E4B8AD"));
    EXPECT_EQ(Utils::shortStringToBytes(std::string(70000, 'a')).size(), 2u + 65535u);
}

TEST(UtilsPacket, IdentifyPacket) {
    const Bytes body = Utils::longStringToBytes("1001");
    // The body is a long string, a four-byte count and four digits, so both lengths are 8 + 8 =
    // 16, or 10 in hex.
    EXPECT_EQ(Utils::packageWithBody(body, 10001, 1),
              hex("CAFEBABE 01 00000001 00000010 01 00 00000010 2711 0000 00000004 31303031"));
}

TEST(UtilsPacket, Readers) {
    // The fields start at offsets 0, 2, 6 and 14, and the whole is 18 bytes. The top bit is set in
    // the second field so that the signed and unsigned readers have to differ on the same four
    // bytes.
    const Bytes b = hex("FFFE 80000001 0000000500000007 3FC00000");
    EXPECT_EQ(Utils::byteToShort(b, 0), -2);
    EXPECT_EQ(Utils::byteToInt(b, 2), int32_t(0x80000001));
    EXPECT_EQ(Utils::byteToLong(b, 2), 0x80000001u);
    EXPECT_EQ(Utils::bytes2Long(b, 6), (int64_t(5) << 32) | 7);
    EXPECT_EQ(Utils::bytes2LongShort(b, 6), 7);
    EXPECT_FLOAT_EQ(Utils::byte2float(b, 14), 1.5f);
    // Past the end: nothing is read.
    EXPECT_EQ(Utils::byteToInt(b, 16), 0);
    EXPECT_EQ(Utils::bytes2Long(b, 12), 0);
    // With the largest offset, offset + 2 wraps round to 1, so a bounds check made by that
    // addition alone would let the read through.
    EXPECT_EQ(Utils::byteToShort(b, size_t(-1)), 0);
}

TEST(UtilsPacket, StringReadersHonourCountAndEnd) {
    // 9C40 is 40,000, which is above 32,767: a short count read as signed would come out negative.
    // The same size is used for both forms.
    Bytes longBody = hex("00009C40");
    longBody.resize(4 + 40000, 'x');
    ASSERT_TRUE(Utils::byteToLongString(longBody, 0));
    EXPECT_EQ(Utils::byteToLongString(longBody, 0)->size(), 40000u);
    Bytes shortBody = hex("9C40");
    shortBody.resize(2 + 40000, 'y');
    ASSERT_TRUE(Utils::byteToShortString(shortBody, 0));
    EXPECT_EQ(Utils::byteToShortString(shortBody, 0)->size(), 40000u);
    // One byte less leaves 39,999 behind a count of 40,000, and the reader gives nothing instead
    // of a shortened string.
    shortBody.pop_back();
    EXPECT_FALSE(Utils::byteToShortString(shortBody, 0));
    EXPECT_FALSE(Utils::byteToLongString(hex("FFFFFFFF 00"), 0));
    // A count of zero is a valid empty string, so the optional holds a value; only a count that
    // runs past the end gives nothing.
    EXPECT_EQ(*Utils::byteToShortString(hex("0000"), 0), Bytes{});
}

TEST(UtilsPacket, TwoPacketsInOneRead) {
    ReceiveBuffer buffer;
    // Packets of 26 and 29 bytes arrive together. Each cut may take just its own packet, or the
    // second would start in the wrong place.
    buffer.append(joinBytes({handPacket(10005, text("{}")), handPacket(10002, text("kline"))}));
    auto first = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(first.status, Utils::CutStatus::Package);
    EXPECT_EQ(first.package->m_type, 10005);
    EXPECT_EQ(first.package->m_command, 254);
    EXPECT_EQ(first.package->m_SessionId, 7);
    EXPECT_EQ(first.package->m_PackageCount, 3);
    EXPECT_EQ(first.package->m_PackageOrder, 4);
    EXPECT_EQ(first.package->m_BodyLength, 2);
    EXPECT_EQ(first.package->m_body, text("{}"));
    auto second = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(second.status, Utils::CutStatus::Package);
    EXPECT_EQ(second.package->m_type, 10002);
    EXPECT_EQ(second.package->m_body, text("kline"));
    EXPECT_EQ(Utils::cutPackage(buffer, Utils::LinkRules::Main).status, Utils::CutStatus::NeedMore);
    EXPECT_TRUE(buffer.empty());
}

TEST(UtilsPacket, OnePacketOverThreeReads) {
    const Bytes packet = handPacket(10015, text("0123456789"));
    ReceiveBuffer buffer;
    // The 34-byte packet is split at 10 and 27: first inside the outer header, then three bytes
    // into the body. Neither cut may consume anything, which the size of 27 below confirms.
    buffer.append(std::span(packet).subspan(0, 10));
    EXPECT_EQ(Utils::cutPackage(buffer, Utils::LinkRules::Main).status, Utils::CutStatus::NeedMore);
    buffer.append(std::span(packet).subspan(10, 17));
    EXPECT_EQ(Utils::cutPackage(buffer, Utils::LinkRules::Main).status, Utils::CutStatus::NeedMore);
    EXPECT_EQ(buffer.size(), 27u);
    buffer.append(std::span(packet).subspan(27));
    auto cut = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(cut.status, Utils::CutStatus::Package);
    EXPECT_EQ(cut.package->m_type, 10015);
    EXPECT_EQ(cut.package->m_body, text("0123456789"));
    EXPECT_TRUE(buffer.empty());
}

TEST(UtilsPacket, ControlPacketBeforeDataPacket) {
    ReceiveBuffer buffer;
    buffer.append(joinBytes({controlPacket(), handPacket(10005, text("x"))}));
    auto control = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(control.status, Utils::CutStatus::Package);
    EXPECT_EQ(control.package->m_command, 253);
    // A control packet has no type field, so m_type keeps its default of 0; callers tell it from a
    // data packet by m_command.
    EXPECT_EQ(control.package->m_type, 0);
    EXPECT_EQ(control.package->m_SessionId, 9);
    EXPECT_EQ(control.package->m_PackageCount, 1);
    EXPECT_EQ(control.package->m_PackageOrder, 2);
    EXPECT_TRUE(control.package->m_body.empty());
    auto data = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(data.status, Utils::CutStatus::Package);
    EXPECT_EQ(data.package->m_type, 10005);
}

TEST(UtilsPacket, SecondLinkSkipsControlAndOtherCommands) {
    ReceiveBuffer buffer;
    Bytes other = handPacket(10005, text("no"));
    // Offset 4 is the command. The packet is otherwise well formed, so the command alone decides
    // that the second link skips it.
    other[4] = 1;
    buffer.append(joinBytes({controlPacket(), other, handPacket(10005, text("yes"))}));
    auto cut = Utils::cutPackage(buffer, Utils::LinkRules::Second);
    ASSERT_EQ(cut.status, Utils::CutStatus::Package);
    EXPECT_EQ(cut.package->m_body, text("yes"));
    // Under the second link's rules m_command is left at -1, unlike the main link, which stores
    // 254.
    EXPECT_EQ(cut.package->m_command, -1);
    EXPECT_TRUE(buffer.empty());
}

TEST(UtilsPacket, GarbageIsSkippedToTheNextMagic) {
    ReceiveBuffer buffer;
    // The garbage ends in half a magic, directly before a real one. The search has to give up on
    // CA FE when CA follows and still find the packet there, dropping exactly six bytes.
    buffer.append(joinBytes({text("junk\xCA\xFE"), handPacket(10002, text("a"))}));
    auto cut = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(cut.status, Utils::CutStatus::Package);
    EXPECT_EQ(cut.package->m_body, text("a"));
    EXPECT_EQ(cut.droppedBytes, 6u);

    // A partial magic at the end is kept for the next read.
    buffer.append(text("zz\xCA\xFE\xBA"));
    EXPECT_EQ(Utils::cutPackage(buffer, Utils::LinkRules::Main).status, Utils::CutStatus::NeedMore);
    EXPECT_EQ(buffer.size(), 3u);
    const Bytes rest = handPacket(10002, text("b"));
    buffer.append(std::span(rest).subspan(3));
    auto again = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(again.status, Utils::CutStatus::Package);
    EXPECT_EQ(again.package->m_body, text("b"));
}

TEST(UtilsPacket, BadPacketsLeaveByTheirOuterLength) {
    Bytes flagged = handPacket(10005, text("hidden"), 1);
    Bytes badInner = handPacket(10005, text("abc"));
    // Offset 19 is the low byte of the inner length, which was 11 for this body. The outer length
    // is left correct, so the cutter can still step over the whole packet.
    badInner[19] = 200;  // inner length larger than the packet
    Bytes tinyInner = handPacket(10005, text("abc"));
    tinyInner[19] = 3;  // inner length below 8
    ReceiveBuffer buffer;
    // The packets to drop are 30, 27 and 27 bytes long, so one call passes over 84 bytes and
    // returns the fourth packet.
    buffer.append(joinBytes({flagged, badInner, tinyInner, handPacket(10002, text("ok"))}));
    auto cut = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(cut.status, Utils::CutStatus::Package);
    EXPECT_EQ(cut.package->m_body, text("ok"));
    EXPECT_EQ(cut.droppedBytes, flagged.size() + badInner.size() + tinyInner.size());
}

TEST(UtilsPacket, OversizedLengthClosesTheLink) {
    Bytes huge = handPacket(10005, {});
    // Offset 9 is the top byte of the outer length. Only 24 bytes are in the buffer, so the length
    // is judged from the header, without waiting for the announced bytes.
    huge[9] = 0x01;  // outer length 16 MiB + 9
    ReceiveBuffer buffer;
    buffer.append(huge);
    EXPECT_EQ(Utils::cutPackage(buffer, Utils::LinkRules::Main).status, Utils::CutStatus::Overflow);
}

TEST(UtilsPacket, EmptyBodyHasNoBytes) {
    ReceiveBuffer buffer;
    // An inner length of 8 covers the length field's remainder with no body at all and is the
    // smallest one accepted.
    buffer.append(handPacket(10001, {}));
    auto cut = Utils::cutPackage(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(cut.status, Utils::CutStatus::Package);
    EXPECT_EQ(cut.package->m_type, 10001);
    EXPECT_EQ(cut.package->m_BodyLength, 0);
    EXPECT_TRUE(cut.package->m_body.empty());
}

TEST(UtilsPacket, ParserDoesNotConsumeAndLeavesCommandUnset) {
    const Bytes packet = handPacket(10005, text("{}"));
    auto package = Utils::parserWithDataPackage(packet);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->m_type, 10005);
    EXPECT_EQ(package->m_command, -1);
    // The parser needs the whole packet: one byte short gives null, and so does a command other
    // than 254.
    EXPECT_FALSE(Utils::parserWithDataPackage(std::span(packet).first(packet.size() - 1)));
    EXPECT_FALSE(Utils::parserWithDataPackage(controlPacket()));
}

TEST(UtilsPacket, CacheBufferCarriesBytesBetweenReads) {
    // This buffer outlives a single test, so bytes left by an earlier one would stand before the
    // packet.
    CommonObject::receiveBuffer()->clear();
    const Bytes packet = handPacket(20005, text("k"));
    // Twenty bytes end just before the type field, so the first call gives null and must leave
    // them for the second.
    Utils::pushDataToCache(std::span(packet).first(20));
    EXPECT_FALSE(Utils::getDataPackage());
    Utils::pushDataToCache(std::span(packet).subspan(20));
    auto package = Utils::getDataPackage();
    ASSERT_TRUE(package);
    EXPECT_EQ(package->m_type, 20005);
    EXPECT_FALSE(Utils::getDataPackage());
    CommonObject::resetForTesting();
}

TEST(ReceiveBuffer, MatchesASimpleQueue) {
    ReceiveBuffer buffer;
    std::deque<uint8_t> model;
    uint8_t next = 0;
    for (int round = 0; round < 200; ++round) {
        // Chunks run from 1 to 97 bytes and cuts from 0 to 88, so the buffer grows, shrinks and
        // runs dry in changing patterns. The same rounds repeat on each run.
        Bytes chunk(size_t(round * 7 % 97 + 1));
        for (auto& b : chunk) b = next++;
        buffer.append(chunk);
        model.insert(model.end(), chunk.begin(), chunk.end());
        const size_t cut = size_t(round * 13 % 89);
        // The cut may exceed what is held: in round 1 there are 1 + 8 = 9 bytes and the cut is 13.
        // The model is clamped to its size, so consume has to empty the buffer in that case.
        buffer.consume(cut);
        model.erase(model.begin(), model.begin() + long(std::min(cut, model.size())));
        // Must come before the comparison, which walks the model's length through the buffer's
        // bytes.
        ASSERT_EQ(buffer.size(), model.size());
        ASSERT_TRUE(std::equal(model.begin(), model.end(), buffer.bytes().begin()));
    }
}

// The view and the owned packet of the same stream agree field by field, through garbage,
// control packets, dropped packets and packets split over reads, on both links' rules.
TEST(UtilsPacket, ViewsMatchOwnedPackets) {
    // The stray CA FE stands before another packet's magic, and type -2 checks the sign. The
    // stream ends with a complete packet, so that nothing valid is left waiting.
    const Bytes stream =
        joinBytes({text("xx"), handPacket(10005, text("{\"a\":1}")), controlPacket(),
                   handPacket(10002, text("k"), 1), hex("CAFE"), handPacket(-2, {}),
                   handPacket(10032, text("bar")), hex("CAFEBABE 01 00000000 00000000"),
                   handPacket(7, text("z"))});
    for (Utils::LinkRules rules : {Utils::LinkRules::Main, Utils::LinkRules::Second}) {
        for (size_t readSize : {size_t(1), size_t(5), size_t(24), stream.size()}) {
            // Cutting consumes bytes, so each form needs its own buffer fed with the same reads.
            ReceiveBuffer owned, viewed;
            size_t packets = 0;
            for (size_t at = 0; at < stream.size(); at += readSize) {
                const auto read =
                    std::span(stream).subspan(at, std::min(readSize, stream.size() - at));
                owned.append(read);
                viewed.append(read);
                // One read can complete several packets, so cutting goes on until the status is no
                // longer Package. Dropped bytes are compared on that last call too.
                for (;;) {
                    const Utils::CutResult a = Utils::cutPackage(owned, rules);
                    const Utils::CutView b = Utils::cutPacket(viewed, rules);
                    ASSERT_EQ(a.status, b.status);
                    ASSERT_EQ(a.droppedBytes, b.droppedBytes);
                    if (a.status != Utils::CutStatus::Package) break;
                    ++packets;
                    // The view is compared here, inside the loop, because the next append to its
                    // buffer ends its validity.
                    EXPECT_EQ(a.package->m_body, Bytes(b.packet.body.begin(), b.packet.body.end()));
                    EXPECT_EQ(a.package->m_BodyLength, b.packet.m_BodyLength);
                    EXPECT_EQ(a.package->m_PackageCount, b.packet.m_PackageCount);
                    EXPECT_EQ(a.package->m_PackageOrder, b.packet.m_PackageOrder);
                    EXPECT_EQ(a.package->m_SessionId, b.packet.m_SessionId);
                    EXPECT_EQ(a.package->m_type, b.packet.m_type);
                    EXPECT_EQ(a.package->m_command, b.packet.m_command);
                    const auto copy = Utils::ownedPackage(b.packet);
                    EXPECT_EQ(copy->m_body, a.package->m_body);
                    EXPECT_EQ(copy->m_type, a.package->m_type);
                }
                ASSERT_EQ(owned.size(), viewed.size());
            }
            // Main: 10005, the control packet, -2 and 10032; the short command-1 packet's
            // outer header runs into packet 7, and both go. Second: no control packet, and it
            // steps over command 1 by one byte, so packet 7 comes through.
            EXPECT_EQ(packets, 4u) << readSize;
        }
    }
}

// A cut packet's body stays readable until the buffer's next append, even once the buffer is
// consumed or cleared.
TEST(UtilsPacket, ViewLastsUntilTheNextAppend) {
    ReceiveBuffer buffer;
    buffer.append(joinBytes({handPacket(10002, text("first")), handPacket(10002, text("second"))}));
    const Utils::CutView a = Utils::cutPacket(buffer, Utils::LinkRules::Main);
    // The second cut must not move the buffer's bytes, because the first view still points into
    // them.
    const Utils::CutView b = Utils::cutPacket(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(a.status, Utils::CutStatus::Package);
    ASSERT_EQ(b.status, Utils::CutStatus::Package);
    EXPECT_TRUE(buffer.empty());
    buffer.clear();
    EXPECT_EQ(Bytes(a.packet.body.begin(), a.packet.body.end()), text("first"));
    EXPECT_EQ(Bytes(b.packet.body.begin(), b.packet.body.end()), text("second"));
    // After the next append the buffer starts over.
    buffer.append(handPacket(10002, text("third")));
    const Utils::CutView c = Utils::cutPacket(buffer, Utils::LinkRules::Main);
    ASSERT_EQ(c.status, Utils::CutStatus::Package);
    EXPECT_EQ(Bytes(c.packet.body.begin(), c.packet.body.end()), text("third"));
}

}  // namespace
