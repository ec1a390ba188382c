// Date: calendar arithmetic on time values (milliseconds since 1970-01-01
// 00:00:00 UTC, as doubles), component setters, text forms and parsing.
//
// Local time is UTC shifted by one fixed offset (milliseconds, positive
// west of Greenwich) that the caller supplies, so the arithmetic and the
// texts never consult the platform; date_system.h gives the real offset and
// clock.
#pragma once

#include <cstddef>
#include <string>

constexpr double DATE_MS_PER_SECOND = 1000.0;
constexpr double DATE_MS_PER_MINUTE = 60000.0;
constexpr double DATE_MS_PER_HOUR = 3600000.0;
constexpr double DATE_MS_PER_DAY = 86400000.0;
// The largest time value magnitude a Date accepts.
constexpr double DATE_MAX_TIME = 8.64e15;

double date_day(double t);
double date_time_within_day(double t);
double date_days_in_year(double year);
double date_day_from_year(double year);
double date_year_from_time(double t);
double date_make_day(double year, double month, double date);
// MakeDate: the time value of the given components (all doubles, no range checks).
double date_make_time(double year, double month, double date, double hours, double minutes,
                      double seconds, double ms);
// True when |t| <= DATE_MAX_TIME (false for NaN).
bool date_time_in_range(double t);

// The components of a time value (UTC, or local when given L = t - offset).
struct DateFields {
    double year;
    int month;     // 0-11
    int date;      // 1-31
    int week_day;  // 0 Sunday
    int hours, minutes, seconds, ms;
};
DateFields date_fields(double t);

// The first component a setter replaces; the next arguments replace the
// components after it (hours, minutes, seconds, ms; or year, month, date).
enum DateSetter {
    DATE_SET_MILLISECONDS,
    DATE_SET_SECONDS,
    DATE_SET_MINUTES,
    DATE_SET_HOURS,
    DATE_SET_DATE,
    DATE_SET_MONTH,
    DATE_SET_FULL_YEAR,
};

// One setter argument: `given` is false when it is missing or neither an
// integer nor a double; `value` is already floored.
struct DateArgument {
    bool given;
    double value;
};

// Applies a setter to time value t. With `local` the components are those of
// t - local_offset. Returns true and the new time value in *out when it is in
// range; false leaves the old value standing.
bool date_set_components(double t, double local_offset, bool local, DateSetter setter,
                         const DateArgument* args, int count, double* out);
// setYear: years 0-99 mean 1900-1999; replaces the local year.
bool date_set_year(double t, double local_offset, double year, double* out);
// getYear: the local year, minus 1900 when it lies in 1900-1999.
double date_get_year(double t, double local_offset);
// getTimezoneOffset in minutes (positive west).
double date_timezone_offset_minutes(double local_offset);

// Date.UTC and `new Date(y, m, ...)`: missing arguments take 1970, 0, 1, 0,
// 0, 0, 0; a result out of range gives 0.
double date_utc(const DateArgument* args, int count);

// "Thu, 01 Jan 1970 00:00:00 GMT" (with " B.C." and 1 - year for years <= 0).
std::u16string date_gmt_text(double t);
// "Thu Jan 01 00:00:00 GMT+000 1970": the local time and the zone number.
std::u16string date_local_text(double t, double local_offset);

// Parses a date text; false when it does not parse. Units above 0x7F are
// skipped (as the bytes 128-255 of its ANSI form would be).
bool date_parse(const char16_t* text, size_t length, double local_offset, double* out);
// A parsed text, or `now` when it does not parse; out-of-range results and
// NaN become 0.
double date_from_text(const char16_t* text, size_t length, double local_offset, double now);
// A number taken as a time value: out-of-range values and NaN become 0.
double date_from_number(double value);
