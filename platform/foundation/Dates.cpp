/*
 * Turns Unix times into calendar fields, text and day boundaries in a time zone, and fields and
 * text back into Unix times. Zone names are resolved by zoneFor. On the way out toSys bounds and
 * rounds the time, the zone shifts it to local time and fieldsOf splits it up for format. On the
 * way back parse fills a DateComponents, localOf adds the fields up to a local time and
 * localToUnix takes the zone's offset off. The mutex guards the zone name set for testing.
 */
#include "platform/foundation/Dates.h"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

std::mutex g_mu;
std::string g_testZone;

const date::time_zone* utcZone() {
    static const date::time_zone* z = date::locate_zone("UTC");
    return z;
}

// locate_zone throws for a name it does not know; catching that here lets callers use the result
// without a check.
const date::time_zone* findZone(std::string_view name) {
    try {
        return date::locate_zone(std::string(name));
    } catch (...) {
        return utcZone();
    }
}

// Worked out on the first call and kept, so a later change of TZ or of the system's zone is not
// seen by this process.
const date::time_zone* systemZone() {
    static const date::time_zone* z = [] {
        const char* tz = std::getenv("TZ");
        // TZ may be written with a leading colon, as in ":Europe/Berlin"; the zone name starts
        // after it.
        if (tz && *tz) return findZone(*tz == ':' ? tz + 1 : tz);
        try {
            return date::current_zone();
        } catch (...) {
            return utcZone();
        }
    }();
    return z;
}

// An explicit name wins, then the zone set for testing, then the system's.
const date::time_zone* zoneFor(std::string_view name) {
    if (!name.empty()) return findZone(name);
    std::string test;
    {
        // The name is copied under the mutex, so the zone lookup below runs without holding it.
        std::lock_guard<std::mutex> lock(g_mu);
        test = g_testZone;
    }
    return test.empty() ? systemZone() : findZone(test);
}

// Times are held within the years 1 to 9999 (a time that is not a number reads as 0): the
// calendar arithmetic below stays in range for any input.
date::sys_time<milliseconds> toSys(double unixTime) {
    constexpr double kFirst = -62135596800.0;  // 0001-01-01 00:00:00 UTC
    constexpr double kLast = 253402300799.0;   // 9999-12-31 23:59:59 UTC
    // Must come before the clamp: comparisons with NaN are false, so clamp would let it through to
    // the integer cast.
    if (std::isnan(unixTime)) unixTime = 0;
    unixTime = std::clamp(unixTime, kFirst, kLast);
    // Rounds to the nearest millisecond, also below zero: -0.0006 s becomes floor(-0.6 + 0.5) = -1
    // ms, where a plain cast would give 0.
    return date::sys_time<milliseconds>(
        milliseconds(static_cast<int64_t>(std::floor(unixTime * 1000.0 + 0.5))));
}

date::local_time<milliseconds> toLocal(double unixTime, const date::time_zone* z) {
    return z->to_local(toSys(unixTime));
}

DateComponents fieldsOf(date::local_time<milliseconds> lt) {
    // Floor keeps the time of day from going negative before 1970: -1 ms falls on 1969-12-31 with
    // 23:59:59.999 left over.
    auto day = date::floor<date::days>(lt);
    date::year_month_day ymd(day);
    date::hh_mm_ss<milliseconds> t(lt - day);
    DateComponents c;
    c.year = int(ymd.year());
    c.month = int(unsigned(ymd.month()));
    c.day = int(unsigned(ymd.day()));
    c.hour = int(t.hours().count());
    c.minute = int(t.minutes().count());
    c.second = int(t.seconds().count());
    c.millisecond = int(t.subseconds().count());
    // c_encoding counts Sunday as 0, the components count it as 1.
    c.weekday = int(date::weekday(day).c_encoding()) + 1;
    return c;
}

double localToUnix(date::local_time<milliseconds> lt, const date::time_zone* z) {
    // A local time can match one moment, two (clocks set back) or none (clocks set forward).
    // info.first is the offset in force before the change, and using it in each case settles all
    // three.
    auto info = z->get_info(lt);
    date::sys_time<milliseconds> st;
    switch (info.result) {
        case date::local_info::unique:
        // When ambiguous, the first offset gives the earlier moment: 02:30 in Berlin on 2024-10-27
        // is taken at +2 h, so 00:30 UTC.
        case date::local_info::ambiguous:
            st = date::sys_time<milliseconds>(lt.time_since_epoch() - info.first.offset);
            break;
        // Berlin skips 02:00 to 03:00 on 2024-03-31: 02:30 less the old offset of +1 h is 01:30
        // UTC, which reads there as 03:30.
        case date::local_info::nonexistent:
            // In a gap: keep the wall-clock distance from the start of the gap.
            st = date::sys_time<milliseconds>(lt.time_since_epoch() - info.first.offset);
            break;
    }
    return static_cast<double>(st.time_since_epoch().count()) / 1000.0;
}

date::local_time<milliseconds> localOf(const DateComponents& c) {
    // Months and days roll over like a calendar: add them as offsets.
    int monthsTotal = c.month - 1;
    // Division rounded down, as C++ rounds towards zero. Month 13 gives 12 / 12 = 1 year on and m
    // = 0, January; month 0 gives -(12 / 12) = -1 and m = 11, December of the year before.
    int yearAdj = monthsTotal >= 0 ? monthsTotal / 12 : -((11 - monthsTotal) / 12);
    int m = monthsTotal - yearAdj * 12;
    auto first = date::local_days(date::year(c.year + yearAdj) / date::month(unsigned(m + 1)) /
                                  date::day(1));
    // Only the month has to be brought into range by hand; the rest is plain duration arithmetic
    // from the first of the month, so day 0 is the last day of the month before.
    return date::local_time<milliseconds>(first) + date::days(c.day - 1) + hours(c.hour) +
           minutes(c.minute) + seconds(c.second) + milliseconds(c.millisecond);
}

const char* const kWeekShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kWeekLong[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Pads with zeros after the sign and never cuts digits: 5 at width 2 is "05", -5 is "-05", 2024 at
// width 1 is "2024".
void appendNumber(std::string& out, int v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (v < 0) out += '-';
    if (static_cast<int>(s.size()) < width) out.append(size_t(width) - s.size(), '0');
    out += s;
}

bool isPatternLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string Dates::deviceTimeZone() {
    return std::string(zoneFor({})->name());
}

void Dates::setDeviceTimeZoneForTesting(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_testZone = name;
}

DateComponents Dates::components(double unixTime, std::string_view zone) {
    return fieldsOf(toLocal(unixTime, zoneFor(zone)));
}

double Dates::fromComponents(const DateComponents& c, std::string_view zone) {
    return localToUnix(localOf(c), zoneFor(zone));
}

// Walks the pattern once: quoted text and characters other than ASCII letters are copied, and each
// run of one letter becomes a field whose run length sets its width. Bytes of UTF-8 text are not
// ASCII letters, so they pass through unchanged.
std::string Dates::format(double unixTime, std::string_view pattern, std::string_view zone) {
    DateComponents c = components(unixTime, zone);
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        char ch = pattern[i];
        if (ch == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            size_t end = pattern.find('\'', i + 1);
            // An unclosed quote takes the rest of the pattern; i then ends past its size, which
            // stops the loop.
            if (end == std::string_view::npos) end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (!isPatternLetter(ch)) {
            out += ch;
            ++i;
            continue;
        }
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == ch) ++n;
        int w = static_cast<int>(n);
        switch (ch) {
            case 'y':
                if (n == 2) {
                    appendNumber(out, c.year % 100, 2);
                } else {
                    appendNumber(out, c.year, w);
                }
                break;
            case 'M':
                appendNumber(out, c.month, w);
                break;
            case 'd':
                appendNumber(out, c.day, w);
                break;
            case 'H':
                appendNumber(out, c.hour, w);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                appendNumber(out, c.hour % 12 == 0 ? 12 : c.hour % 12, w);
                break;
            case 'm':
                appendNumber(out, c.minute, w);
                break;
            case 's':
                appendNumber(out, c.second, w);
                break;
            case 'S': {
                std::string ms;
                appendNumber(ms, c.millisecond, 3);
                // The letters count decimal places of the second, cut and not rounded: 45 ms is
                // "045", so S gives "0", SS "04" and SSSS "0450".
                ms.resize(n, '0');
                out += ms;
                break;
            }
            case 'a':
                out += c.hour < 12 ? "AM" : "PM";
                break;
            case 'E':
                out += n >= 4 ? kWeekLong[c.weekday - 1] : kWeekShort[c.weekday - 1];
                break;
            default:
                // Letters without a meaning here are copied as they stand, whereas parse rejects
                // them.
                out.append(n, ch);
                break;
        }
        i += n;
    }
    return out;
}

std::string Dates::strftime(double unixTime, const std::string& fmt, std::string_view zone) {
    // Cut to whole seconds because date::format prints %S with decimals for a finer time.
    auto lt = date::floor<seconds>(toLocal(unixTime, zoneFor(zone)));
    return date::format(fmt, lt);
}

// Moves t through the text and i through the pattern together, and gives up at the first mismatch.
// t advances only over characters that were matched, so it never passes the end of the text and
// the substr calls on it stay in range.
std::optional<double> Dates::parse(std::string_view text, std::string_view pattern,
                                   std::string_view zone) {
    DateComponents c;
    bool pm = false, hasAmPm = false;
    size_t t = 0, i = 0;
    // Reads digits greedily up to maxDigits; out is written only on success, so a failed field
    // leaves its old value.
    auto readNumber = [&](size_t minDigits, size_t maxDigits, int& out) {
        size_t start = t;
        int v = 0;
        while (t < text.size() && t - start < maxDigits && text[t] >= '0' && text[t] <= '9') {
            v = v * 10 + (text[t] - '0');
            ++t;
        }
        if (t - start < minDigits) return false;
        out = v;
        return true;
    };
    while (i < pattern.size()) {
        char ch = pattern[i];
        if (ch == '\'') {
            std::string lit;
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                lit = "'";
                i += 2;
            } else {
                size_t end = pattern.find('\'', i + 1);
                if (end == std::string_view::npos) end = pattern.size();
                lit = std::string(pattern.substr(i + 1, end - i - 1));
                i = end + 1;
            }
            if (text.substr(t, lit.size()) != lit) return std::nullopt;
            t += lit.size();
            continue;
        }
        if (!isPatternLetter(ch)) {
            if (t >= text.size() || text[t] != ch) return std::nullopt;
            ++t;
            ++i;
            continue;
        }
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == ch) ++n;
        i += n;
        // Fields written with 2+ letters take exactly that many digits when followed by
        // another field, at most that many otherwise (4 for years).
        size_t maxDigits = (ch == 'y' && n != 2) ? 4 : std::max<size_t>(n, 2);
        bool ok = true;
        switch (ch) {
            case 'y': {
                int y;
                // One digit is enough for a field, and the upper limit is what splits adjacent
                // ones: with yyyyMMdd, "20240306" reads as 2024, 03, 06.
                ok = readNumber(1, maxDigits, y);
                if (ok) c.year = (n == 2) ? 2000 + y : y;
                break;
            }
            case 'M':
                ok = readNumber(1, maxDigits, c.month);
                break;
            case 'd':
                ok = readNumber(1, maxDigits, c.day);
                break;
            case 'H':
                ok = readNumber(1, maxDigits, c.hour);
                break;
            // Read like H; the shift for AM or PM waits until the end, since the marker may come
            // before or after the hour.
            case 'h':
                ok = readNumber(1, maxDigits, c.hour);
                break;
            case 'm':
                ok = readNumber(1, maxDigits, c.minute);
                break;
            case 's':
                ok = readNumber(1, maxDigits, c.second);
                break;
            case 'S': {
                int v;
                size_t start = t;
                ok = readNumber(1, n, v);
                if (ok) {
                    size_t digits = t - start;
                    // Scales the decimals to milliseconds: "5" becomes 500, and "123456" is cut to
                    // 123.
                    while (digits < 3) {
                        v *= 10;
                        ++digits;
                    }
                    while (digits > 3) {
                        v /= 10;
                        --digits;
                    }
                    c.millisecond = v;
                }
                break;
            }
            case 'a':
                hasAmPm = true;
                if (text.substr(t, 2) == "AM" || text.substr(t, 2) == "am") {
                    t += 2;
                } else if (text.substr(t, 2) == "PM" || text.substr(t, 2) == "pm") {
                    pm = true;
                    t += 2;
                } else {
                    ok = false;
                }
                break;
            // Weekday names end up here too, so a pattern with E formats but does not parse.
            default:
                ok = false;
                break;
        }
        if (!ok) return std::nullopt;
    }
    // Text left over after the pattern is a mismatch.
    if (t != text.size()) return std::nullopt;
    if (hasAmPm) {
        // 12 AM becomes 0 and 12 PM goes through 0 back to 12; 7 PM becomes 19. An hour of 13 with
        // PM becomes 25 and is refused below.
        if (c.hour == 12) c.hour = 0;
        if (pm) c.hour += 12;
    }
    // fromComponents would roll such fields over silently, so they are refused first. Second 60 is
    // let through and rolls into the next minute.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.hour > 23 || c.minute > 59 || c.second > 60)
        return std::nullopt;
    date::year_month_day ymd(date::year(c.year), date::month(unsigned(c.month)),
                             date::day(unsigned(c.day)));
    // Catches days the month lacks, such as February 30.
    if (!ymd.ok()) return std::nullopt;
    return fromComponents(c, zone);
}

double Dates::startOfDay(double unixTime, std::string_view zone) {
    const date::time_zone* z = zoneFor(zone);
    auto day = date::floor<date::days>(toLocal(unixTime, z));
    // Goes back through the zone's rules because the offset at midnight may differ from the one at
    // unixTime on a day when the clocks change.
    return localToUnix(date::local_time<milliseconds>(day), z);
}

std::int64_t Dates::dayNumber(double unixTime, std::string_view zone) {
    // Floor makes dates before 1970 negative: 1969-12-31 is -1.
    return date::floor<date::days>(toLocal(unixTime, zoneFor(zone))).time_since_epoch().count();
}

int Dates::utcOffset(double unixTime, std::string_view zone) {
    auto info = zoneFor(zone)->get_info(date::floor<seconds>(toSys(unixTime)));
    return static_cast<int>(info.offset.count());
}

}  // namespace platform
