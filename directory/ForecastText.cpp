/*
 * Stateless text helpers that wrap forecast texts in markup, replace break tags in one pass and
 * turn reply values into text.
 */
#include "directory/ForecastText.h"

#include <cctype>

std::string forecastMarkup(const std::string& content, const std::string& time) {
    if (time.empty()) return "<font>" + content + "</font>";
    return "<font><span> <font color='#ff0000'>" + time + "&nbsp;&nbsp;</span></font>" + content +
           "</font>";
}

std::string replaceBreaks(const std::string& text, const std::string& with) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // The length test makes sure that a character follows "br". The casts matter because
        // tolower() is undefined for negative values, which UTF-8 bytes can be.
        if (text[i] == '<' && i + 3 < text.size() &&
            std::tolower(static_cast<unsigned char>(text[i + 1])) == 'b' &&
            std::tolower(static_cast<unsigned char>(text[i + 2])) == 'r') {
            size_t j = i + 3;
            while (j < text.size() && (text[j] == ' ' || text[j] == '/')) ++j;
            // "<br />" ends at ">" and is replaced; "<bro>" does not, so its "<" is copied and the
            // scan goes on with "b".
            if (j < text.size() && text[j] == '>') {
                out += with;
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string textOfValue(const platform::Value& v) {
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.description();
    return {};
}
