// Calendar arithmetic and component setters (see date_core.h).
#include "engine/corelib/date_core.h"

#include <cmath>

// Converts between millisecond time values and calendar components. date_fields splits a value,
// date_make_time joins components, and date_set_components chains the two: split, overwrite the
// given arguments, join, then check the range. For local time the offset is subtracted before
// splitting and added back after joining. The table gives each month's first day within the year,
// counted from 0, with leap years in the second row.
static const int month_starts[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// x mod m made non-negative.
static double positive_mod(double x, double m)
{
    // fmod keeps the sign of x, so times before 1970 need the shift: -1 modulo one day becomes
    // 86399999, the last millisecond of the day before.
    double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

static bool is_leap_year(double year)
{
    return date_days_in_year(year) == 366;
}

double date_day(double t)
{
    return std::floor(t / DATE_MS_PER_DAY);
}

double date_time_within_day(double t)
{
    return positive_mod(t, DATE_MS_PER_DAY);
}

double date_days_in_year(double y)
{
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    return std::fmod(y, 400) == 0 ? 366 : 365;
}

double date_day_from_year(double y)
{
    // The floors adjust for leap days relative to 1970: for 2001 they give 8 - 1 + 1, so the
    // result is 11315 + 8 = 11323.
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double date_year_from_time(double t)
{
    // The mean year length gives an estimate that the two checks below correct by one: 1 January
    // 1971 is day 365, 365 / 365.2425 floors to 0, and the second check turns 1970 into 1971.
    double y = std::floor(t / (DATE_MS_PER_DAY * 365.2425)) + 1970;
    double start = date_day_from_year(y) * DATE_MS_PER_DAY;
    if (start > t) return y - 1;
    if (start + date_days_in_year(y) * DATE_MS_PER_DAY <= t) return y + 1;
    return y;
}

double date_make_day(double year, double month, double date)
{
    // An infinite or NaN component makes no day (and no table index).
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    // Months outside 0-11 carry into the year: month 14 of 2023 becomes March 2024, and month -1
    // becomes December of the year before.
    double y = year + std::floor(month / 12);
    int m = (int)positive_mod(month, 12);
    return date_day_from_year(y) + month_starts[is_leap_year(y)][m] + date - 1;
}

double date_make_time(double year, double month, double date, double hours, double minutes,
                      double seconds, double ms)
{
    return date_make_day(year, month, date) * DATE_MS_PER_DAY +
           ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

bool date_time_in_range(double t)
{
    return std::fabs(t) <= DATE_MAX_TIME;
}

DateFields date_fields(double t)
{
    DateFields f;
    f.year = date_year_from_time(t);
    int day_in_year = (int)(date_day(t) - date_day_from_year(f.year));
    const int* starts = month_starts[is_leap_year(f.year)];
    // Searches down from December for the last month starting on or before the day: day 59 is 1
    // March in a common year but 29 February in a leap year.
    f.month = 11;
    while (f.month > 0 && day_in_year < starts[f.month]) --f.month;
    f.date = day_in_year - starts[f.month] + 1;
    // Day 0 was a Thursday, hence the 4.
    f.week_day = (int)positive_mod(date_day(t) + 4, 7);
    f.hours = (int)positive_mod(std::floor(t / DATE_MS_PER_HOUR), 24);
    f.minutes = (int)positive_mod(std::floor(t / DATE_MS_PER_MINUTE), 60);
    f.seconds = (int)positive_mod(std::floor(t / DATE_MS_PER_SECOND), 60);
    f.ms = (int)positive_mod(t, 1000);
    return f;
}

// Overwrites `count` consecutive components starting at `first` with the
// arguments that were given.
static void apply_arguments(double* components, int first, int available, const DateArgument* args,
                            int count)
{
    for (int i = 0; i < count && first + i < available; ++i)
        if (args[i].given) components[first + i] = args[i].value;
}

bool date_set_components(double t, double local_offset, bool local, DateSetter setter,
                         const DateArgument* args, int count, double* out)
{
    double base = local ? t - local_offset : t;
    DateFields f = date_fields(base);
    double result;
    // Relies on the order of DateSetter: time setters come first, and subtracting from the largest
    // of each group gives the array index, so DATE_SET_MINUTES starts at time[1].
    if (setter <= DATE_SET_HOURS) {
        double time[4] = {(double)f.hours, (double)f.minutes, (double)f.seconds, (double)f.ms};
        apply_arguments(time, DATE_SET_HOURS - setter, 4, args, count);
        result = date_day(base) * DATE_MS_PER_DAY + ((time[0] * 60 + time[1]) * 60 + time[2]) * 1000 + time[3];
    } else {
        double date[3] = {f.year, (double)f.month, (double)f.date};
        apply_arguments(date, DATE_SET_FULL_YEAR - setter, 3, args, count);
        // An excess date runs into the next month: setting month 1 on 31 January 2023 gives 3
        // March.
        result = date_make_day(date[0], date[1], date[2]) * DATE_MS_PER_DAY + date_time_within_day(base);
    }
    if (local) result += local_offset;
    if (!date_time_in_range(result)) return false;
    *out = result;
    return true;
}

bool date_set_year(double t, double local_offset, double year, double* out)
{
    if (year >= 0 && year <= 99) year += 1900;
    DateArgument arg = {true, year};
    return date_set_components(t, local_offset, true, DATE_SET_FULL_YEAR, &arg, 1, out);
}

double date_get_year(double t, double local_offset)
{
    double year = date_year_from_time(t - local_offset);
    return year >= 1900 && year <= 1999 ? year - 1900 : year;
}

double date_timezone_offset_minutes(double local_offset)
{
    return std::trunc(local_offset / DATE_MS_PER_MINUTE);
}

double date_utc(const DateArgument* args, int count)
{
    double c[7] = {1970, 0, 1, 0, 0, 0, 0};
    apply_arguments(c, 0, 7, args, count);
    double t = date_make_time(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
    return date_time_in_range(t) ? t : 0;
}

double date_from_number(double value)
{
    return date_time_in_range(value) ? value : 0;
}

double date_from_text(const char16_t* text, size_t length, double local_offset, double now)
{
    double t;
    if (!date_parse(text, length, local_offset, &t)) t = now;
    return date_from_number(t);
}
