/*
 * Converts colours to and from hex text. Parsing strips a prefix, folds the digits into one
 * integer and lets their count choose the layout. Output rounds each component to a byte, clamping
 * values outside 0 to 1.
 */
#include "platform/render/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
int byteOf(double v) {
    // Rounds to nearest: 0.5 gives 127.5, hence 128.
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}
}  // namespace

std::optional<Color> Color::fromHexString(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    uint32_t v = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        // Beyond eight digits the top bits fall out of v, but the length switch then rejects the
        // text.
        v = (v << 4) | uint32_t(d);
    }
    switch (text.size()) {
        case 3:
            // Times 17 repeats the digit: 0xf becomes 0xff.
            return Color::rgb(int((v >> 8) & 0xf) * 17, int((v >> 4) & 0xf) * 17,
                              int(v & 0xf) * 17);
        case 6:
            return Color::hex(v);
        case 8:
            // Alpha is the top byte: 80000000 gives black at 128/255.
            return Color::hex(v & 0xffffff, ((v >> 24) & 0xff) / 255.0);
        default:
            return std::nullopt;
    }
}

uint32_t Color::toHex() const {
    return (uint32_t(byteOf(r)) << 16) | (uint32_t(byteOf(g)) << 8) | uint32_t(byteOf(b));
}

std::string Color::toString() const {
    char buf[16];
    // Tests the rounded alpha, so 0.999 still prints as opaque.
    if (byteOf(a) == 255) {
        std::snprintf(buf, sizeof buf, "#%06X", toHex());
    } else {
        std::snprintf(buf, sizeof buf, "#%06X%02X", toHex(), byteOf(a));
    }
    return buf;
}

bool Color::nearly(const Color& o, double eps) const {
    return std::fabs(r - o.r) <= eps && std::fabs(g - o.g) <= eps && std::fabs(b - o.b) <= eps &&
           std::fabs(a - o.a) <= eps;
}

}  // namespace platform
