// Outside text in a log line: nothing in it can end the line or steer a terminal, and what is
// printable (Chinese text included) stays as it is.
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LogSafeTest, ControlsAndBrokenBytesAreEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"00000000000000000001-1.packet", "00000000000000000001-1.packet"},
        {"a\nmain link connected", "a\\x0amain link connected"},
        {"a\r\tb", "a\\x0d\\x09b"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"del\x7f", "del\\x7f"},
        {"back\\x0a", "back\\x5cx0a"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"网络不给力", "网络不给力"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},                             // U+009B, a C1 control
        {"\xc2\xa0", "\xc2\xa0"},                      // U+00A0 is printable
        {"\xff\xfe", "\\xff\\xfe"},                    // no UTF-8
        {"\xe4\xbd", "\\xe4\\xbd"},                    // cut short
        {"\xc0\x8a", "\\xc0\\x8a"},                    // an overlong line feed
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},      // U+1F600
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(logSafe(c.in), c.out);
    }
}

}  // namespace
}  // namespace platform
