// Dates: calendar fields, formatting and parsing of Unix times in a time zone: the
// device's zone (default) or a named one such as Asia/Shanghai. Howard Hinnant's date/tz
// on the system's tz data underneath. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DateComponents {
    int year = 2000;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0;  // 1 = Sunday ... 7 = Saturday (as the phone platform counts)
};

class Dates {
  public:
    static constexpr const char* kShanghai = "Asia/Shanghai";

    // The device's zone name: TZ if set, else the system's, else UTC.
    static std::string deviceTimeZone();
    // Tests: pretend the device is in this zone ("" restores the real one).
    static void setDeviceTimeZoneForTesting(const std::string& name);

    // zone "" means the device's zone; an unknown name means UTC.
    static DateComponents components(double unixTime, std::string_view zone = {});
    // The Unix time of local fields in a zone (the earlier one when ambiguous; a time in a
    // gap is moved forward). weekday is ignored; out-of-range fields roll over.
    static double fromComponents(const DateComponents& c, std::string_view zone = {});
    // Unicode date pattern as the phone platform's date formatter takes it: yyyy yy M MM
    // d dd H HH h hh m mm s ss SSS a E EEE EEEE, 'quoted text' and '' for a quote.
    static std::string format(double unixTime, std::string_view pattern,
                              std::string_view zone = {});
    // strftime-style format (date::format), e.g. "%Y-%m-%d %H:%M".
    static std::string strftime(double unixTime, const std::string& fmt,
                                std::string_view zone = {});
    // Reads text by the same patterns (numeric fields, literals must match). Missing fields
    // are taken from 2000-01-01 00:00:00. nullopt when the text does not match.
    static std::optional<double> parse(std::string_view text, std::string_view pattern,
                                       std::string_view zone = {});
    // 00:00 of the day that holds unixTime.
    static double startOfDay(double unixTime, std::string_view zone = {});
    // Days since 1970-01-01 of the local date (compare two to tell today, yesterday...).
    static std::int64_t dayNumber(double unixTime, std::string_view zone = {});
    // Seconds east of UTC at that moment.
    static int utcOffset(double unixTime, std::string_view zone = {});
};

}  // namespace platform
