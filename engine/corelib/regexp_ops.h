// The RegExp operations behind exec, test and the String pattern methods
// (match, search, replace, split), over UTF-16 text.
//
// Every operation searches inside the whole text (never a copy of its
// rest), so ^ matches only at the real start of the text (or after a line
// break for multiline expressions) and each search costs only the text it
// scans. The match table receives absolute unit positions of the last
// successful execution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/regex_adapter.h"

// The flags of a RegExp object.
enum RegexpFlag : uint32_t {
    REGEXP_GLOBAL = 1,
    REGEXP_IGNORE_CASE = 2,
    REGEXP_MULTILINE = 4,
};

// The flags named by the letters g, i and m; other letters are ignored.
uint32_t regexp_flags_from_letters(const char16_t* letters, size_t n);
// The compile flags for a RegExp's flags: literals and `new RegExp` compile
// with escapes in lists and code-unit ranges as well; the `compile` method
// with the extended syntax alone.
int regexp_compile_flags(uint32_t flags, bool for_compile_method);
// toString of an instance: "/", the pattern, "/", then g, i, m as set.
std::u16string regexp_source_text(const char16_t* pattern, size_t n, uint32_t flags);
// The trace line of a compile failure, cut to 255 units.
std::u16string regexp_error_line(int code);

// Search for exec and test: from last_index (the end when beyond it). On a
// match the table is filled and, for a global expression, *last_index
// becomes the end of the match; without a match a global expression's
// *last_index becomes 0.
bool regexp_exec(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                 RegexMatch* table);

// The number of leading table slots that took part (slot 0 first), at most
// REGEX_MAX_MATCHES: exec's result array holds these.
int regexp_leading_groups(const RegexMatch* table);

// The highest-numbered group before the first group that did not take part
// (lastParen, $+); 0 when group 1 did not take part.
int regexp_last_paren(const RegexMatch* table);

// A slot that can be read against an input of n units (in bounds, taking
// part). The table may be older than the input it is read with.
bool regexp_slot_readable(const RegexMatch& slot, size_t n);

// match with a global expression: every whole match (group 0), in order.
// Ends when a search finds nothing or last_index has passed the end.
void regexp_match_all(const Regex* regex, const char16_t* s, size_t n, uint32_t* last_index, RegexMatch* table,
                      std::vector<RegexMatch>* matches);

// search: the start of the first match from min(last_index, n), or -1.
int64_t regexp_search(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                      RegexMatch* table);

// Where a replace writes its result, in order: units go straight into the
// room between end_ and limit_; make_room is asked only when that is full.
class TextSink {
public:
    // A hint before the first append: about this many units will follow.
    void reserve(size_t units)
    {
        if (units > (size_t)(limit_ - end_)) make_room(units);
    }
    void append(const char16_t* units, size_t n)
    {
        if (!n) return;
        if (n > (size_t)(limit_ - end_)) make_room(n);
        memcpy(end_, units, n * sizeof(char16_t));
        end_ += n;
    }
    void push_back(char16_t unit)
    {
        if (end_ == limit_) make_room(1);
        *end_++ = unit;
    }
    size_t size() const { return (size_t)(end_ - begin_); }

protected:
    ~TextSink() = default;
    // Afterwards at least n units are free after end_ (the units so far kept).
    virtual void make_room(size_t n) = 0;
    char16_t* begin_ = nullptr;
    char16_t* end_ = nullptr;
    char16_t* limit_ = nullptr;
};

// replace: `replacement` with $$, $&, $', $`, $+ and $1-$9 resolved.
void regexp_replace(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                    const char16_t* replacement, size_t replacement_length, RegexMatch* table, TextSink* out);
// The same into a standard string.
void regexp_replace(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                    const char16_t* replacement, size_t replacement_length, RegexMatch* table,
                    std::u16string* out);

// split: the pieces between matches as unit ranges, at most `limit`.
void regexp_split(const Regex* regex, const char16_t* s, size_t n, uint32_t limit, std::vector<RegexMatch>* pieces);
