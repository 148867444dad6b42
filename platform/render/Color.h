// Colours: RGBA components from 0 to 1, with hex helpers and the named colours of the
// platform. Plain values, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;  // default: clear

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0)
        : r(red), g(green), b(blue), a(alpha) {}

    // Components 0..255, alpha 0..1.
    static constexpr Color rgb(int red, int green, int blue, double alpha = 1.0) {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha};
    }
    // 0xRRGGBB.
    static constexpr Color hex(uint32_t rrggbb, double alpha = 1.0) {
        return rgb(int((rrggbb >> 16) & 0xff), int((rrggbb >> 8) & 0xff), int(rrggbb & 0xff),
                   alpha);
    }
    // "#RRGGBB", "RRGGBB", "0xRRGGBB", "#RGB" or "#AARRGGBB"; nothing for anything else.
    static std::optional<Color> fromHexString(std::string_view text);
    static constexpr Color white(double w, double alpha = 1.0) { return {w, w, w, alpha}; }

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color orange() { return {1, 0.5, 0, 1}; }
    static constexpr Color purple() { return {0.5, 0, 0.5, 1}; }
    static constexpr Color brown() { return {0.6, 0.4, 0.2, 1}; }

    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr bool isClear() const { return a <= 0; }
    // 0xRRGGBB of the rounded components (alpha dropped).
    uint32_t toHex() const;
    // "#RRGGBB" or "#RRGGBBAA" when not opaque.
    std::string toString() const;
    // Equal within half a step of 8 bits per component.
    bool nearly(const Color& o, double eps = 0.5 / 255) const;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << c.toString();
}

}  // namespace platform
