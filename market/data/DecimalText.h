// DecimalText: numbers as the quote screens and the charts print them, printf style ("%.2f",
// "%.2f/%.2f%%"), with one change: a number that rounds to nothing shows no minus sign
// ("0.00", never "-0.00"). Used by the quote list, the watchlist tiles, the detail page's
// top panel and the charts' value labels. Pure; any thread.
#pragma once

#include <string>

class DecimalText {
  public:
    // snprintf of the format with up to two doubles (at most 95 characters kept), then
    // withoutNegativeZeros.
    static std::string format(const char* f, double a, double b = 0);
    // "%.2f" of a number.
    static std::string fixed2(double v);
    // The text with the minus sign dropped before every number whose digits are all zero (a
    // dash right after a digit is no sign).
    static std::string withoutNegativeZeros(std::string text);
};
