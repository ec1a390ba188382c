/*
 * Checks the date arithmetic, text forms, parser and setters against fixed instants, and the
 * system clock against broad bounds. Times are doubles holding milliseconds since 1970 UTC, and
 * months count from 0. Text tests convert between char and UTF-16 with U and A, while setter tests
 * split a result with date_fields to look at single components. An offset is the amount added to
 * local time to reach UTC, so it is subtracted before reading local fields.
 */
#include "engine/corelib/date_core.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/corelib/date_system.h"
#include "engine/corelib/tests/test_text.h"

namespace {

constexpr double kHour = 3600000.0;
// Zones east of Greenwich have negative offsets: local 01:00 plus minus one hour is 00:00 UTC.
constexpr double kOneHourEast = -kHour;
constexpr double kFiveHoursWest = 5 * kHour;

double parse(const char* text, double local_offset = 0)
{
    std::u16string t = U(text);
    // Starts at -1 so that a failed parse which leaves the result alone cannot pass for the epoch,
    // 0, which several tests expect.
    double result = -1;
    EXPECT_TRUE(date_parse(t.data(), t.size(), local_offset, &result)) << text;
    return result;
}

bool parses(const char* text)
{
    std::u16string t = U(text);
    double ignored;
    return date_parse(t.data(), t.size(), 0, &ignored);
}

DateArgument arg(double value)
{
    return DateArgument{true, value};
}

TEST(DateArithmetic, ComponentsRoundTripOverAWideRange)
{
    // The range covers over 8000 years either side of 1970, so days before the epoch must round
    // down rather than toward zero. The step of 997 days varies the month and weekday, and the
    // added 12345678 ms is 03:25:45.678, which makes each time field nonzero.
    for (double day = -3000000; day <= 3000000; day += 997) {
        double t = day * DATE_MS_PER_DAY + 12345678;
        DateFields f = date_fields(t);
        ASSERT_EQ(day, date_make_day(f.year, f.month, f.date)) << day;
        ASSERT_EQ(t, date_make_time(f.year, f.month, f.date, f.hours, f.minutes, f.seconds, f.ms));
    }
}

TEST(DateArithmetic, KnownDates)
{
    DateFields f = date_fields(0);
    EXPECT_EQ(1970, f.year);
    EXPECT_EQ(4, f.week_day);
    // One millisecond before the epoch has to borrow through each field, giving 1969-12-31
    // 23:59:59.999 and not negative components.
    f = date_fields(-1);
    EXPECT_EQ(1969, f.year);
    EXPECT_EQ(11, f.month);
    EXPECT_EQ(31, f.date);
    EXPECT_EQ(23, f.hours);
    EXPECT_EQ(59, f.minutes);
    EXPECT_EQ(59, f.seconds);
    EXPECT_EQ(999, f.ms);
    EXPECT_EQ(951782400000.0, date_make_time(2000, 1, 29, 0, 0, 0, 0));  // 2000-02-29 exists
    f = date_fields(date_make_time(1900, 1, 29, 0, 0, 0, 0));             // 1900-02-29 does not
    EXPECT_EQ(2, f.month);
    EXPECT_EQ(1, f.date);
    // Months outside 0 to 11 carry into the year: month 12 of 2000 is January 2001, and month -1
    // is December 1999.
    EXPECT_EQ(date_make_time(2001, 0, 1, 0, 0, 0, 0), date_make_time(2000, 12, 1, 0, 0, 0, 0));
    EXPECT_EQ(date_make_time(1999, 11, 1, 0, 0, 0, 0), date_make_time(2000, -1, 1, 0, 0, 0, 0));
}

TEST(DateText, GmtForm)
{
    EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", A(date_gmt_text(0)));
    EXPECT_EQ("Fri, 31 Dec 1999 23:59:59 GMT", A(date_gmt_text(946684799999.0)));
    // Year 0 is printed as 0001 B.C., since the calendar text has no year zero.
    EXPECT_EQ("Sat, 01 Jan 0001 00:00:00 GMT B.C.", A(date_gmt_text(date_make_time(0, 0, 1, 0, 0, 0, 0))));
    EXPECT_EQ("Sat, 13 Sep 275760 00:00:00 GMT", A(date_gmt_text(8.64e15)));
}

TEST(DateText, LocalFormAndZoneNumber)
{
    EXPECT_EQ("Thu Jan 01 00:00:00 GMT+000 1970", A(date_local_text(0, 0)));
    EXPECT_EQ("Thu Jan 01 01:00:00 GMT+100 1970", A(date_local_text(0, kOneHourEast)));
    EXPECT_EQ("Wed Dec 31 19:00:00 GMT-500 1969", A(date_local_text(0, kFiveHoursWest)));
    // The zone number is hours times 100 plus minutes, with the sign turned round from the offset:
    // -330 minutes gives +530. Hours are not padded to two digits, so UTC reads +000.
    EXPECT_EQ("Thu Jan 01 05:30:00 GMT+530 1970", A(date_local_text(0, -330 * 60000.0)));
    EXPECT_EQ("Wed Dec 31 20:30:00 GMT-330 1969", A(date_local_text(0, 210 * 60000.0)));
    EXPECT_EQ("Sat Jan 01 00:00:00 GMT+000 0001 B.C.", A(date_local_text(date_make_time(0, 0, 1, 0, 0, 0, 0), 0)));
}

TEST(DateParse, KnownTexts)
{
    // Text without a zone is taken as local time, so five hours are added; the next text names
    // GMT, and the local offset is then ignored.
    EXPECT_EQ(date_make_time(1999, 11, 25, 0, 0, 0, 0) + kFiveHoursWest, parse("12/25/1999", kFiveHoursWest));
    EXPECT_EQ(0, parse("Thu, 01 Jan 1970 00:00:00 GMT", kFiveHoursWest));
    EXPECT_EQ(-kHour, parse("Thu, 01 Jan 1970 00:00:00 GMT+0100"));
    EXPECT_EQ(-kHour, parse("Jan 1 1970 00:00 +1"));
    EXPECT_EQ(5 * kHour, parse("January 1, 1970 00:00:00 EST"));
    EXPECT_EQ(8 * kHour, parse("1 jan 1970 (a (nested) comment) pst"));
    // A zone of +0430 means local time is 270 minutes ahead, so that much is subtracted. The same
    // clock time with GMT-3:30 has 210 minutes added.
    EXPECT_EQ(date_make_time(1995, 11, 25, 13, 30, 0, 0) - 270 * 60000.0, parse("Mon, 25 Dec 1995 13:30:00 +0430"));
    EXPECT_EQ(date_make_time(1995, 11, 25, 13, 30, 0, 0) + 210 * 60000.0, parse("Mon, 25 Dec 1995 13:30:00 GMT-3:30"));
    // With am or pm, hour 12 is special: 12:30 pm stays 12:30, while 12:30 am becomes 0:30.
    EXPECT_EQ(date_make_time(2000, 0, 1, 12, 30, 0, 0), parse("1 January 2000 12:30 pm utc"));
    EXPECT_EQ(date_make_time(2000, 0, 1, 0, 30, 0, 0), parse("1 Jan 2000 12:30 am gmt"));
    EXPECT_EQ(date_make_time(2000, 0, 1, 19, 0, 0, 0), parse("Jan 1 2000 7:00 PM GMT"));
    EXPECT_EQ(date_make_time(1999, 4, 2, 0, 0, 0, 0), parse("2 ma 99 gmt"));  // the last keyword that begins with "ma": may
    EXPECT_EQ(date_make_time(1901, 1, 3, 0, 0, 0, 0), parse("2/3/01 GMT"));   // a year after '/' once month and day are set
    EXPECT_EQ(date_make_time(2000, 0, 1, 0, 0, 0, 0), parse("\u00e9 1/1/2000 \u20ac GMT"));  // units above 0x7F are skipped
}

TEST(DateParse, Rejections)
{
    // Among these are a date without a year, a second month, year or zone, pm with hour 13 or with
    // no time, and a time of four parts.
    const char* texts[] = {
        "letters only", "", "a 1/1/2000", "1/1", "Jan Feb 1 2000", "1/1/2000 2001", "1/1/2000 13:00 pm",
        "1/1/2000 pm", "1/1/2000 GMT+1 +2", "1/1/2000 1:2:3:4", "1/1/2000 xyz", "1/1/2000 !", "1/2/3/4/5",
        "1999x 1/1",
    };
    for (const char* text : texts) EXPECT_FALSE(parses(text)) << text;
    EXPECT_TRUE(parses("1/1/2000 ("));  // "(" as the last character ends the text
    EXPECT_TRUE(parses("1/1/2000 (unterminated"));
    EXPECT_FALSE(parses("99999999999999999999999 1/1/2000"));  // a long digit run is a (second) year, safely
}

TEST(DateParse, FromTextFallsBackToNow)
{
    std::u16string text = U("no date here");
    EXPECT_EQ(12345.0, date_from_text(text.data(), text.size(), 0, 12345.0));
    // This text parses, but its year lies beyond the limit of 8.64e15 ms, so the result is 0 and
    // not the fallback time used for unreadable text.
    text = U("1/1/300000");
    EXPECT_EQ(0, date_from_text(text.data(), text.size(), 0, 12345.0));  // out of range
    EXPECT_EQ(0, date_from_number(NAN));
    EXPECT_EQ(0, date_from_number(9e15));
    // The limit itself is still a valid time.
    EXPECT_EQ(-8.64e15, date_from_number(-8.64e15));
}

TEST(DateSetters, LocalAndUtc)
{
    double offset = kFiveHoursWest;
    DateArgument ymd[] = {arg(1999), arg(11), arg(31)};
    // date_utc reads the parts as UTC, so adding the offset gives the instant whose local date is
    // 31 December 1999.
    double t = date_utc(ymd, 3) + offset;
    DateFields local = date_fields(t - offset);
    EXPECT_EQ(11, local.month);
    EXPECT_EQ(31, local.date);
    double moved;
    // Month 12 moves local December 1999 to January 2000, and the date stays 31 because January
    // has that day.
    DateArgument twelve = arg(12);
    ASSERT_TRUE(date_set_components(t, offset, true, DATE_SET_MONTH, &twelve, 1, &moved));
    local = date_fields(moved - offset);
    EXPECT_EQ(2000, local.year);
    EXPECT_EQ(0, local.month);
    EXPECT_EQ(31, local.date);

    // A false first member marks an argument without a usable number; the component it stands for
    // keeps its old value.
    DateArgument text_argument = {false, 0};
    double unchanged;
    ASSERT_TRUE(date_set_components(t, offset, true, DATE_SET_HOURS, &text_argument, 1, &unchanged));
    EXPECT_EQ(t, unchanged);

    DateArgument hms[] = {arg(23), {false, 0}, arg(5)};
    ASSERT_TRUE(date_set_components(0, 0, false, DATE_SET_HOURS, hms, 3, &moved));
    EXPECT_EQ(23 * kHour + 5000, moved);
    // Components may be negative: -1 ms from the epoch borrows from the day before.
    DateArgument ms = arg(-1);
    ASSERT_TRUE(date_set_components(0, 0, false, DATE_SET_MILLISECONDS, &ms, 1, &moved));
    EXPECT_EQ(-1, moved);

    DateArgument far_year = arg(300000);
    EXPECT_FALSE(date_set_components(0, 0, false, DATE_SET_FULL_YEAR, &far_year, 1, &moved));
    DateArgument nan_day = arg(NAN);
    EXPECT_FALSE(date_set_components(0, 0, false, DATE_SET_DATE, &nan_day, 1, &moved));
    // Opposite infinities add up to NaN, and NaN compares false with any bound, so a range check
    // has to be written to reject it too.
    DateArgument endless[] = {arg(INFINITY), arg(-INFINITY)};
    EXPECT_FALSE(date_set_components(0, 0, false, DATE_SET_MONTH, endless, 2, &moved));
    EXPECT_FALSE(date_set_components(0, 0, true, DATE_SET_FULL_YEAR, endless, 2, &moved));
    EXPECT_FALSE(date_set_components(0, 0, true, DATE_SET_HOURS, endless, 2, &moved));
}

TEST(DateSetters, YearForms)
{
    double t = date_make_time(1999, 5, 15, 0, 0, 0, 0);
    // Years of the 1900s are read as two digits, so 1999 gives 99, while 2005 comes back whole.
    // Setting works the other way: 5 means 1905, and 2010 is taken as it is.
    EXPECT_EQ(99, date_get_year(t, 0));
    EXPECT_EQ(2005, date_get_year(date_make_time(2005, 0, 1, 0, 0, 0, 0), 0));
    double moved;
    ASSERT_TRUE(date_set_year(t, 0, 5, &moved));
    EXPECT_EQ(1905, date_fields(moved).year);
    ASSERT_TRUE(date_set_year(t, 0, 2010, &moved));
    EXPECT_EQ(2010, date_fields(moved).year);
    EXPECT_EQ(-60, date_timezone_offset_minutes(kOneHourEast));
}

TEST(DateUtc, DefaultsAndRange)
{
    DateArgument y2000 = arg(2000);
    EXPECT_EQ(946684800000.0, date_utc(&y2000, 1));
    EXPECT_EQ(0, date_utc(nullptr, 0));
    // The missing month defaults to January, so only the date, 2, moves the result one day past
    // the start of 2000.
    DateArgument with_gaps[] = {arg(2000), {false, 0}, arg(2)};
    EXPECT_EQ(946684800000.0 + DATE_MS_PER_DAY, date_utc(with_gaps, 3));
    DateArgument far = arg(300000);
    EXPECT_EQ(0, date_utc(&far, 1));
    // A NaN given as a number is not treated as missing: it spoils the whole date, and the result
    // is 0.
    DateArgument no_month[] = {arg(2000), arg(NAN)};
    EXPECT_EQ(0, date_utc(no_month, 2));
    DateArgument endless_month[] = {arg(2000), arg(INFINITY)};
    EXPECT_EQ(0, date_utc(endless_month, 2));
}

TEST(DateSystem, ClockAndOffsetAreSane)
{
    double now = date_system_clock().now(nullptr);
    EXPECT_GT(now, date_make_time(2020, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(now, std::floor(now));
    double offset = date_system_local_offset();
    // No zone is more than 14 hours from UTC, and offsets are expected in whole minutes.
    EXPECT_LE(std::fabs(offset), 14 * kHour);
    EXPECT_EQ(0, std::fmod(offset, 60000.0));
}

}  // namespace
