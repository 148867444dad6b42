// commond: date and settings shortcuts, an MD5 text and the large-number
// text of amounts. Stateless; main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Value.h"

class commond {
  public:
    // "yyyy-MM-dd" in local time -> seconds since 1970; none when it does not match.
    static std::optional<double> dateFromString(const std::string& text);
    // Calendar fields of a time (the current time when none), local time.
    static platform::DateComponents dateComponentsWithDate(std::optional<double> unixTime);
    // Each float cut to an integer, the sign bit flipped for zero or
    // negative values, then |a - b| < delta in 32-bit arithmetic.
    static bool isEqualWithFloat(float f1, float f2, int absDelta);
    static platform::Value getUserDefaults(const std::string& key);
    static void setUserDefaults(const platform::Value& value, const std::string& key);
    // MD5 of the text's bytes up to the first zero byte, 32 lower-case hex digits.
    static std::string md5HexDigest(const std::string& text);
    // "%.0f" of the amount in 万, 千万 or 亿, directly followed by the unit.
    static std::string changePrice(float amount);
};
