/*
 * Provides static shortcuts over the platform's dates, settings and digest, plus a tolerant float
 * comparison and a short text for large amounts.
 */
#include "core/util/commond.h"

#include <cstdint>
#include <cstdio>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

std::optional<double> commond::dateFromString(const std::string& text) {
    return platform::Dates::parse(text, "yyyy-MM-dd");
}

platform::DateComponents commond::dateComponentsWithDate(std::optional<double> unixTime) {
    // The argument of value_or is evaluated in any case, so the main loop's clock is read even
    // when a time is given.
    return platform::Dates::components(
        unixTime.value_or(platform::RunLoop::main().clock().unixTime()));
}

bool commond::isEqualWithFloat(float f1, float f2, int absDelta) {
    auto bits = [](float f) {
        uint32_t i = static_cast<uint32_t>(static_cast<int32_t>(f));
        if (f <= 0) i ^= 0x80000000u;
        return static_cast<int32_t>(i);
    };
    // Subtracting in 64 bits avoids signed overflow; the cut to 32 bits then makes large
    // differences wrap around.
    int64_t diff = static_cast<int64_t>(bits(f1)) - bits(f2);
    int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(diff));
    // Widened before negating, because the smallest 32-bit value has no positive counterpart in 32
    // bits.
    int64_t magnitude = wrapped < 0 ? -static_cast<int64_t>(wrapped) : wrapped;
    return magnitude < absDelta;
}

platform::Value commond::getUserDefaults(const std::string& key) {
    return platform::UserDefaults::standardUserDefaults().objectForKey(key);
}

void commond::setUserDefaults(const platform::Value& value, const std::string& key) {
    platform::UserDefaults::standardUserDefaults().setObject(value, key);
}

std::string commond::md5HexDigest(const std::string& text) {
    return platform::Crypto::md5Hex(std::string_view(text.c_str()));
}

std::string commond::changePrice(float amount) {
    const int64_t n = static_cast<int64_t>(amount);
    const double a = static_cast<double>(amount);
    double value;
    const char* unit;
    if (n < 10001) {
        value = 0;
        unit = "万";
    } else if (n < 10000001) {
        value = a / 10000.0;
        unit = "万";
    } else if (n < 100000001) {
        value = a / 10000000.0;
        unit = "千万";
    } else {
        value = a / 100000000.0;
        unit = "亿";
    }
    char buf[64];
    // Rounds to a whole number, ties to the even one: 15000 is 1.5 and gives 2万, 25000 is 2.5 and
    // gives 2万 too.
    std::snprintf(buf, sizeof buf, "%.0f%s", value, unit);
    return buf;
}
