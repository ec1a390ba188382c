// Date text forms and the date text parser (see date_core.h).
#include "engine/corelib/date_core.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Formats time values as text and parses text back into time values. The formatters split the
// value with date_fields, print into a char buffer and widen it. date_parse reduces the text to
// bytes and walks it once, handing numbers to parse_number and words to parse_word; both fill a
// shared ParseState, whose last separator decides what the next number means. At the end the
// collected fields go through date_make_time and the zone is applied.
static const char* const day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static std::u16string widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text) out.push_back((char16_t)(unsigned char)*text);
    return out;
}

// Years of a time value always fit in an int (|t| <= 8.64e15 is about 275760 years).
static void year_and_era(double year, int* shown, const char** era)
{
    *shown = (int)(year <= 0 ? 1 - year : year);
    *era = year <= 0 ? " B.C." : "";
}

std::u16string date_gmt_text(double t)
{
    DateFields f = date_fields(t);
    int year;
    const char* era;
    year_and_era(f.year, &year, &era);
    char text[96];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT%s", day_names[f.week_day], f.date,
                  month_names[f.month], year, f.hours, f.minutes, f.seconds, era);
    return widen(text);
}

// The zone number of the local text: one hour east prints +100, five hours west -500.
static int zone_number(double local_offset)
{
    // Division and remainder both truncate toward zero, so hours and minutes share a sign: -330
    // minutes gives 30 + 500 = 530. parse_zone_offset reads this hhmm form back.
    long long m = (long long)std::floor(local_offset / DATE_MS_PER_MINUTE);
    return (int)(-(m % 60) - (m / 60) * 100);
}

std::u16string date_local_text(double t, double local_offset)
{
    DateFields f = date_fields(t - local_offset);
    int year;
    const char* era;
    year_and_era(f.year, &year, &era);
    char text[96];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d GMT%+04d %04d%s", day_names[f.week_day],
                  month_names[f.month], f.date, f.hours, f.minutes, f.seconds, zone_number(local_offset), year,
                  era);
    return widen(text);
}

// ---- Parsing ----------------------------------------------------------

namespace {

struct Keyword {
    const char* word;
    int action;  // -1 am, -2 pm, 0 weekday, 2..13 month + 2, 10000 + zone minutes
};

// Order matters, because parse_word scans from the end and accepts prefixes: "ma" means May and
// "ju" means July, while March and June need three letters.
const Keyword keywords[] = {
    {"am", -1},         {"pm", -2},
    {"monday", 0},      {"tuesday", 0},   {"wednesday", 0}, {"thursday", 0},  {"friday", 0},
    {"saturday", 0},    {"sunday", 0},
    {"january", 2},     {"february", 3},  {"march", 4},     {"april", 5},     {"may", 6},
    {"june", 7},        {"july", 8},      {"august", 9},    {"september", 10}, {"october", 11},
    {"november", 12},   {"december", 13},
    {"gmt", 10000},     {"ut", 10000},    {"utc", 10000},
    {"est", 10000 + 300}, {"edt", 10000 + 240}, {"cst", 10000 + 360}, {"cdt", 10000 + 300},
    {"mst", 10000 + 420}, {"mdt", 10000 + 360}, {"pst", 10000 + 480}, {"pdt", 10000 + 420},
};

// Zero cannot mark an empty field, since it is a valid month (January), hour, minute or second.
constexpr int kUnset = -1;
// Numbers longer than this are kept at this value: no field can use more.
constexpr long long kNumberCap = 1000000000LL;

struct ParseState {
    long long year = kUnset, month = kUnset, day = kUnset;
    long long hour = kUnset, minute = kUnset, second = kUnset;
    bool zone_set = false;
    long long zone = 0;  // minutes west of Greenwich
    bool seen_sign = false;
    char previous = 0;   // the previous separator: + - / : or none
};

}  // namespace

// The text as bytes: units above 0x7F become 0x80, which the parser skips
// like every byte of 128-255.
static std::string to_bytes(const char16_t* text, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = text[i] < 0x80 ? (char)text[i] : (char)0x80;
    return bytes;
}

static bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

static bool is_letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool parse_zone_offset(ParseState* s, long long n)
{
    s->seen_sign = true;
    // Up to 23 the number is hours, above that hhmm: 5 gives 300 minutes and 530 gives 30 + 5 * 60
    // = 330.
    long long minutes = n > 23 ? n % 100 + (n / 100) * 60 : n * 60;
    if (s->previous == '+') minutes = -minutes;
    // A zero zone may be refined, as in "GMT+0200"; a nonzero one such as EST rejects a further
    // signed offset.
    if (s->zone_set && s->zone != 0) return false;
    s->zone = minutes;
    s->zone_set = true;
    return true;
}

// A number n followed by the byte c (0 at the end); `more` says whether the
// text goes on after n.
static bool parse_number(ParseState* s, long long n, unsigned char c, bool more)
{
    if (s->previous == '+' || s->previous == '-') return parse_zone_offset(s, n);
    // Numbers from 70 up are years, and so is the third part of a slashed date: in "1/2/05" the 5
    // becomes 1905.
    if (n >= 70 || (s->previous == '/' && s->month != kUnset && s->day != kUnset && s->year == kUnset)) {
        if (s->year != kUnset) return false;
        if (more && c > ' ' && c < 127 && c != ',' && c != '/') return false;
        s->year = n < 100 ? 1900 + n : n;
        return true;
    }
    // Only numbers followed by a colon are stored here; the last part of "12:34:56" reaches the
    // fallback chain below.
    if (c == ':') {
        if (s->hour == kUnset) s->hour = n;
        else if (s->minute == kUnset) s->minute = n;
        else return false;
        return true;
    }
    if (c == '/') {
        if (s->month == kUnset) s->month = n - 1;
        else if (s->day == kUnset) s->day = n;
        else return false;
        return true;
    }
    // Of the ASCII punctuation and letters, only a comma or a hyphen may touch the number, so
    // "12:00 pm" is accepted and "12:00pm" is not.
    if (more && ((c >= '!' && c <= '+') || (c >= '.' && c < 128))) return false;
    // Supplies the minutes of an offset written with a colon: for "+05:30" the zone is already
    // -300, and 30 moves it to -330, away from zero.
    if (s->seen_sign && n < 60) {
        s->zone += s->zone < 0 ? -n : n;
    } else if (s->hour != kUnset && s->minute == kUnset) {
        s->minute = n;
    } else if (s->minute != kUnset && s->second == kUnset) {
        s->second = n;
    } else if (s->day == kUnset) {
        s->day = n;
    } else {
        return false;
    }
    return true;
}

static bool word_matches(const char* keyword, const char* word, size_t length)
{
    // A word longer than the keyword cannot be its prefix, and this check also keeps the loop
    // inside the keyword.
    if (std::strlen(keyword) < length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != keyword[i]) return false;
    }
    return true;
}

static bool parse_word(ParseState* s, const char* word, size_t length)
{
    if (length < 2) return false;
    int k = (int)(sizeof keywords / sizeof keywords[0]);
    while (--k >= 0 && !word_matches(keywords[k].word, word, length)) {
    }
    if (k < 0) return false;
    int action = keywords[k].action;
    if (action < 0) {
        // The hour must already have been read and be at most 12. 12 am becomes 0, 12 pm stays 12,
        // and 1 pm becomes 13.
        if (s->hour > 12 || s->hour == kUnset) return false;
        if (action == -1 && s->hour == 12) s->hour = 0;
        else if (action == -2 && s->hour != 12) s->hour += 12;
    } else if (action >= 2 && action <= 13) {
        if (s->month != kUnset) return false;
        s->month = action - 2;
    } else if (action >= 10000) {
        s->zone = action - 10000;
        s->zone_set = true;
    }
    return true;
}

// Skips a parenthesised comment starting after its '('; false when the
// text ends inside it.
static void skip_comment(const std::string& b, size_t* i)
{
    // Nested parentheses are counted; an unclosed comment swallows the rest of the text.
    int depth = 1;
    while (*i < b.size() && depth > 0) {
        if (b[*i] == '(') ++depth;
        else if (b[*i] == ')') --depth;
        ++*i;
    }
}

bool date_parse(const char16_t* text, size_t length, double local_offset, double* out)
{
    std::string b = to_bytes(text, length);
    ParseState s;
    size_t i = 0;
    while (i < b.size()) {
        unsigned char c = (unsigned char)b[i++];
        if (c <= ' ' || c == ',' || c >= 128) continue;
        if (c == '-') {
            // A hyphen counts as a sign only directly before a digit; otherwise it is ignored.
            if (i < b.size() && is_digit((unsigned char)b[i])) s.previous = '-';
            continue;
        }
        if (c == '(') {
            skip_comment(b, &i);
            continue;
        }
        if (is_digit(c)) {
            long long n = c - '0';
            while (i < b.size() && is_digit((unsigned char)b[i])) {
                n = n * 10 + (b[i++] - '0');
                // Capping at each digit keeps the multiplication from overflowing, however long
                // the number is.
                if (n > kNumberCap) n = kNumberCap;
            }
            bool more = i < b.size();
            if (!parse_number(&s, n, more ? (unsigned char)b[i] : 0, more)) return false;
            // A separator affects one token only, so it is cleared after parse_number has used it.
            s.previous = 0;
            continue;
        }
        if (c == '/' || c == ':' || c == '+') {
            s.previous = (char)c;
            continue;
        }
        size_t start = i - 1;
        while (i < b.size() && is_letter((unsigned char)b[i])) ++i;
        if (!is_letter(c) || !parse_word(&s, b.data() + start, i - start)) return false;
        s.previous = 0;
    }
    if (s.year == kUnset || s.month == kUnset || s.day == kUnset) return false;
    // Fields are not checked against the calendar, so excess carries over: 30 February 1970
    // becomes 2 March.
    double t = date_make_time((double)s.year, (double)s.month, (double)s.day, s.hour == kUnset ? 0 : (double)s.hour,
                              s.minute == kUnset ? 0 : (double)s.minute, s.second == kUnset ? 0 : (double)s.second, 0);
    // Both offsets are positive west, so adding gives UTC: midnight EST adds 300 minutes and
    // becomes 05:00. Without a zone in the text, the time is taken as local.
    t += s.zone_set ? (double)s.zone * DATE_MS_PER_MINUTE : local_offset;
    *out = t;
    return true;
}
