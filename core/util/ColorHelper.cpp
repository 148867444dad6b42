/*
 * Reads hexadecimal colour texts into channel records or colours, and makes one-colour pictures.
 * RGBWithHexString normalises the text and has scanHex read each pair, and colorWithHexString
 * scales that record to the range 0 to 1. A null record marks a refused text.
 */
#include "core/util/ColorHelper.h"

#include <cctype>
#include <string>

using namespace platform;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a hexadecimal number as a text scanner does: white space first, then digits until
// the first non-digit. No digit at all reads as 0.
int scanHex(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    int v = 0;
    for (; i < s.size(); ++i) {
        int d = hexDigit(s[i]);
        if (d < 0) break;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::shared_ptr<colorModel> ColorHelper::RGBWithHexString(std::string_view text, float alpha) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string s(text.substr(b, e - b));
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    // This length still includes any prefix: "0xFFFF" passes here and fails the second check with
    // four characters left.
    if (s.size() < 6) return nullptr;
    // The order matters: "0x#FF8800" is accepted, while "#0xFF8800" loses only its "#" and is
    // refused for having eight characters.
    if (s.rfind("0X", 0) == 0) s.erase(0, 2);
    if (s.rfind("#", 0) == 0) s.erase(0, 1);
    if (s.size() != 6) return nullptr;
    auto m = std::make_shared<colorModel>();
    // Exactly six characters remain, so the three pairs are in range.
    m->R = scanHex(std::string_view(s).substr(0, 2));
    m->G = scanHex(std::string_view(s).substr(2, 2));
    m->B = scanHex(std::string_view(s).substr(4, 2));
    m->alpha = alpha;
    return m;
}

Color ColorHelper::colorWithHexString(std::string_view text, float alpha) {
    auto m = RGBWithHexString(text, alpha);
    if (!m) return Color(0, 0, 0, 0);
    // 136 becomes about 0.533, while alpha is passed on unscaled.
    return Color(m->R / 255.0, m->G / 255.0, m->B / 255.0, m->alpha);
}

ImagePtr ColorImage::imageWithColor(const Color& color, Size size) {
    return Image::withColor(color, size);
}

ImagePtr ColorImage::imageWithColor(const Color& color) {
    return Image::withColor(color, {1, 1});
}
