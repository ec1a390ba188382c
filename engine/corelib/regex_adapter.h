// Regular expressions over UTF-16 text with the semantics of the POSIX
// wide-character interface (compile with flags, execute with up to 256
// sub-matches, error texts, free): extended syntax, leftmost-longest
// matching, our own case tables and character classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Compile flags: the POSIX interface's values.
enum RegexFlag {
    REGEX_EXTENDED = 0x001,
    REGEX_ICASE = 0x002,
    REGEX_NOSUB = 0x004,
    // Newline-sensitive: '.' does not match a line break and ^ and $ also
    // match at line starts and ends. Without it they match only at the ends
    // of the text.
    REGEX_NEWLINE = 0x008,
    REGEX_NOSPEC = 0x010,      // the pattern is literal text
    REGEX_NOCOLLATE = 0x100,   // ranges compare code units
    REGEX_ESCAPE_IN_LISTS = 0x200,
    REGEX_NEWLINE_ALT = 0x400,  // a newline in the pattern separates alternatives
};

// Result codes: 0 success, 1 no match, 2-21 the POSIX interface's error codes.
enum RegexResult {
    REGEX_OK = 0,
    REGEX_NOMATCH = 1,
    REGEX_E_UNKNOWN = 21,
};

constexpr int REGEX_MAX_MATCHES = 256;

// A sub-match as unit positions in the text; -1, -1 when it did not take part.
struct RegexMatch {
    int32_t start;
    int32_t end;
};

struct Regex;

// Compiles pattern[0..length) (a NUL unit is an ordinary character). On
// success *out owns the expression (free it with regex_free); otherwise
// *out is null and the result is the error code.
int regex_compile(Regex** out, const char16_t* pattern, size_t length, int flags);
// Searches text[start..length) for the leftmost-longest match; the units
// before `start` are context, so ^ matches only at position 0 (or after a
// line break with REGEX_NEWLINE) and \b sees the unit before `start`.
// Fills matches[0..count) with absolute positions, -1 for groups that did
// not take part or do not exist. Returns REGEX_OK, REGEX_NOMATCH, or an
// error code when matching had to give up: too complex (a search visits a
// bounded number of states, so one that would backtrack without end stops
// at once), out of memory, REGEX_E_UNKNOWN for anything else.
int regex_execute(const Regex* regex, const char16_t* text, size_t length, size_t start,
                  RegexMatch* matches, int count);
// The error code of the last search that gave up since the last call, or
// REGEX_OK; the record is cleared.
int regex_take_failure(const Regex* regex);
// The number of groups in the expression (not counting group 0).
size_t regex_group_count(const Regex* regex);
// The library's error text for a result code.
std::u16string regex_error_text(int code);
void regex_free(Regex* regex);
