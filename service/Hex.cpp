/*
 * Converts bytes to lower-case hex text and back, two digits to a byte with the high half first.
 */
#include "service/Hex.h"

namespace service {
namespace {

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

bool fromHex(std::string_view hex, std::string& bytes) {
    bytes.clear();
    // The first digit of a pair while it waits for the second, otherwise -1: in "CAFE", 12 waits
    // for 10 and together they give 0xCA.
    int high = -1;
    for (char c : hex) {
        if (c == ' ') continue;
        const int v = nibble(c);
        // Bytes decoded before the bad digit stay in the output.
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    return high < 0;
}

}  // namespace service
