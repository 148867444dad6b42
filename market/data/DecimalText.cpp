#include "market/data/DecimalText.h"

#include <cstdio>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string DecimalText::format(const char* f, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b);
    return withoutNegativeZeros(buf);
}

std::string DecimalText::fixed2(double v) {
    return format("%.2f", v);
}

std::string DecimalText::withoutNegativeZeros(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || i + 1 >= text.size() || !isDigit(text[i + 1])) continue;
        // A dash after a digit joins two numbers ("10-00"); it is no sign.
        if (i > 0 && isDigit(text[i - 1])) continue;
        // The number after the sign: digits with at most one point among them.
        size_t end = i + 1;
        bool zero = true, point = false;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (c == '.' && !point) {
                point = true;
            } else if (isDigit(c)) {
                zero = zero && c == '0';
            } else {
                break;
            }
        }
        if (zero) text.erase(i, 1);
    }
    return text;
}
