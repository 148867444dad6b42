// Colour helpers: a hexadecimal colour text ("#FF8800", "0xff8800", "FF8800") read into red,
// green and blue values (colorModel) or a colour, and one-colour pictures (ColorImage).
// Used by the chart lines, button and bar backgrounds. colorModel and the text reading work on
// any thread; pictures on the main thread.
#pragma once

#include <memory>
#include <string_view>

#include "platform/render/Color.h"
#include "platform/render/Image.h"

// Red, green and blue 0 to 255 and an alpha; a new record is all 0.
struct colorModel {
    int R = 0;
    int G = 0;
    int B = 0;
    float alpha = 0;
};

struct ColorHelper {
    // Six hexadecimal digits, bare or behind "0X" and/or "#", any case, white space around
    // allowed; none for anything else. A pair of characters with no leading hexadecimal digit
    // reads as 0; reading a pair stops at its first non-digit ("1G" is 1).
    static std::shared_ptr<colorModel> RGBWithHexString(std::string_view text, float alpha);
    // The colour of that record; transparent black when the text gives none.
    static platform::Color colorWithHexString(std::string_view text, float alpha);
};

struct ColorImage {
    // A picture of the size (points, scale 1), not opaque, filled with the colour.
    static platform::ImagePtr imageWithColor(const platform::Color& color, platform::Size size);
    // The same, 1 x 1.
    static platform::ImagePtr imageWithColor(const platform::Color& color);
};
