/*
 * Compares the writer's output with byte strings spelled out by hand, so a change in field order,
 * width or byte order shows up at once.
 */
#include "service/PacketWriter.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(PacketWriter, DataPacketLayout) {
    const std::string bytes = writePacket({.type = 10005,
                                           .body = "hello",
                                           .sessionId = 0x01020304,
                                           .packageCount = 2,
                                           .packageOrder = 1});
    // The outer length 0x0E is 5 body bytes plus 8 plus the flag, the inner length 0x0D is one
    // less, and 27 15 is type 10005. The explicit size 29 is needed because the literal contains
    // zero bytes.
    const std::string expected(
        "\xCA\xFE\xBA\xBE\xFE\x01\x02\x03\x04\x00\x00\x00\x0E\x02\x01\x00"
        "\x00\x00\x00\x0D\x27\x15\x00\x00hello",
        29);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(writePacket({.type = 10001}).size(), 24u);
}

// Type and body are set on purpose to show that they leave no trace.
TEST(PacketWriter, ControlPacketIsSixteenBytes) {
    EXPECT_EQ(
        writePacket({.type = 10005, .body = "ignored", .sessionId = 1, .command = kControlCommand}),
        std::string("\xCA\xFE\xBA\xBE\xFD\x00\x00\x00\x01\x00\x00\x00\x01\x01\x00\x00", 16));
}

TEST(PacketWriter, BodyFieldsAreBigEndian) {
    BodyWriter w;
    // The empty short string still writes its two count bytes, which brings the total to
    // 2+4+8+4+2+4+2 = 26.
    w.int16(-2).int32(0x01020304).int64(-1).float32(1.0f).shortString("").longString("ab");
    EXPECT_EQ(w.bytes(), std::string("\xFF\xFE"
                                     "\x01\x02\x03\x04"
                                     "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                     "\x3F\x80\x00\x00"
                                     "\x00\x00"
                                     "\x00\x00\x00\x02"
                                     "ab",
                                     26));
    BodyWriter longText;
    // Both the count and the text must shrink to 65535 bytes.
    longText.shortString(std::string(70000, 'x'));
    EXPECT_EQ(longText.bytes().size(), 2u + 65535u);
}

}  // namespace
}  // namespace service
