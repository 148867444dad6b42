// Calendar arithmetic on wall-clock date-times (year, month, day, hour,
// minute, second) of the Gregorian calendar, for the date texts of Utils and
// PCUntilities. Stateless; any thread.
#pragma once

#include <cstdint>

struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The difference between two date-times broken into units, largest first,
// as a calendar would count it: whole years, then whole months, then whole
// days, then hours, minutes and seconds. When `to` is before `from` every
// part is negative (or zero).
struct CalendarDiff {
    int64_t years = 0;
    int64_t months = 0;
    int64_t days = 0;
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
};

CalendarDiff calendarDifference(const CivilTime& from, const CivilTime& to);

// Days since 1970-01-01 of a date (proleptic Gregorian).
int64_t daysFromCivil(int year, int month, int day);
// The date of a day count since 1970-01-01.
CivilTime civilFromDays(int64_t days);
int daysInMonth(int year, int month);
// Seconds since 1970 of a wall time read as if it were UTC.
int64_t wallSeconds(const CivilTime& t);
CivilTime civilFromWallSeconds(int64_t seconds);
