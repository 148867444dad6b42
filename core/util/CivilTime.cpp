/*
 * Converts between calendar dates, day counts and seconds since 1970 in integer arithmetic, and
 * measures the calendar distance between two date-times. daysFromCivil and civilFromDays are
 * inverses that the rest builds on, with the wall-second functions adding the time of day.
 * calendarDifference puts its arguments in order, and forward counts whole months before splitting
 * the remaining seconds.
 */
#include "core/util/CivilTime.h"

#include <algorithm>

// Howard Hinnant's days-from-civil and civil-from-days algorithms.
int64_t daysFromCivil(int year, int month, int day) {
    // The year is counted from March, so a leap day falls at its end and January and February
    // belong to the year before.
    int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted to round down: -1 gives era -1
    // and year 399 within it.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (month + 9) % 12;
    // Day within the March-based year: 1 March gives 0 and 1 January gives 306.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilTime civilFromDays(int64_t z) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365, so day 1460, the leap day of the fourth
    // year, still gives year 3.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(y + (t.month <= 2 ? 1 : 0));
    return t;
}

int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

int64_t wallSeconds(const CivilTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime civilFromWallSeconds(int64_t s) {
    // Rounds down before 1970: -1 gives day -1 with 86399 seconds left, which is 23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rest = s - days * 86400;
    CivilTime t = civilFromDays(days);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

namespace {

// `t` moved by a number of months; the day is clamped to the month's length.
CivilTime addMonths(const CivilTime& t, int64_t months) {
    int64_t index = static_cast<int64_t>(t.year) * 12 + (t.month - 1) + months;
    CivilTime r = t;
    r.year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    r.month = static_cast<int>(index - static_cast<int64_t>(r.year) * 12) + 1;
    // 31 January plus one month becomes 28 or 29 February.
    r.day = std::min(t.day, daysInMonth(r.year, r.month));
    return r;
}

CalendarDiff forward(const CivilTime& from, const CivilTime& to) {
    CalendarDiff d;
    const int64_t target = wallSeconds(to);
    // The month count is a first guess, lowered while it overshoots. From 31 January to 1 March
    // 2015 the guess is 2, but 31 March is too late, so the result is 1 month and 1 day.
    int64_t months = (static_cast<int64_t>(to.year) - from.year) * 12 + (to.month - from.month);
    while (months > 0 && wallSeconds(addMonths(from, months)) > target) --months;
    CivilTime base = addMonths(from, months);
    d.years = months / 12;
    d.months = months % 12;
    int64_t rest = target - wallSeconds(base);
    d.days = rest / 86400;
    rest %= 86400;
    d.hours = rest / 3600;
    d.minutes = rest / 60 % 60;
    d.seconds = rest % 60;
    return d;
}

}  // namespace

CalendarDiff calendarDifference(const CivilTime& from, const CivilTime& to) {
    if (wallSeconds(to) >= wallSeconds(from)) return forward(from, to);
    CalendarDiff d = forward(to, from);
    return {-d.years, -d.months, -d.days, -d.hours, -d.minutes, -d.seconds};
}
