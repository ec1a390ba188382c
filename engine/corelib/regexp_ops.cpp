// RegExp operations (see regexp_ops.h).
#include "engine/corelib/regexp_ops.h"

#include <algorithm>

// Turns RegExp flags into compile flags, runs a compiled Regex over UTF-16 text and builds the
// results of exec, match, search, replace and split. Searches go through execute_at, which fills
// the caller's match table, except in regexp_split, which keeps a single slot of its own. In exec
// and search a global expression carries its position from call to call in *last_index, while a
// non-global one reads that position without changing it. The replace code writes through a
// TextSink, and StringSink adapts that interface to a std::u16string.
uint32_t regexp_flags_from_letters(const char16_t* letters, size_t n)
{
    uint32_t flags = 0;
    for (size_t i = 0; i < n; ++i) {
        if (letters[i] == u'g') flags |= REGEXP_GLOBAL;
        else if (letters[i] == u'i') flags |= REGEXP_IGNORE_CASE;
        else if (letters[i] == u'm') flags |= REGEXP_MULTILINE;
    }
    return flags;
}

int regexp_compile_flags(uint32_t flags, bool for_compile_method)
{
    // The extended syntax is common to both forms; the case and newline bits below are added on
    // top of either.
    int compile = for_compile_method ? REGEX_EXTENDED : REGEX_EXTENDED | REGEX_NOCOLLATE | REGEX_ESCAPE_IN_LISTS;
    if (flags & REGEXP_IGNORE_CASE) compile |= REGEX_ICASE;
    if (flags & REGEXP_MULTILINE) compile |= REGEX_NEWLINE;
    return compile;
}

std::u16string regexp_source_text(const char16_t* pattern, size_t n, uint32_t flags)
{
    std::u16string text = u"/";
    text.append(pattern, n);
    text += u'/';
    // The letters come out in the order g, i, m however they were written: the letters "mg" give
    // flags 4 | 1 = 5, printed as "gm".
    if (flags & REGEXP_GLOBAL) text += u'g';
    if (flags & REGEXP_IGNORE_CASE) text += u'i';
    if (flags & REGEXP_MULTILINE) text += u'm';
    return text;
}

std::u16string regexp_error_line(int code)
{
    std::u16string line = u"RegExp runtime error: " + regex_error_text(code);
    // The cut comes after the prefix is joined on, so the 255 units include it.
    if (line.size() > 255) line.resize(255);
    return line;
}

// The table slots an expression can fill: group 0 and its groups.
static int slots_of(const Regex* regex)
{
    // The added one is group 0, the whole match: an expression with two groups fills three slots.
    size_t slots = regex_group_count(regex) + 1;
    return slots < (size_t)REGEX_MAX_MATCHES ? (int)slots : REGEX_MAX_MATCHES;
}

// One execution from `start` into the table. The first match of an
// operation writes the whole table (clearing what an earlier expression
// left beyond this one's groups); later matches of the same operation
// write only the slots this expression has, so a loop over many matches
// costs no more than its groups.
static bool execute_at(const Regex* regex, const char16_t* s, size_t n, size_t start, RegexMatch* table,
                       bool* tail_clear)
{
    int count = *tail_clear ? slots_of(regex) : REGEX_MAX_MATCHES;
    bool found = regex_execute(regex, s, n, start, table, count) == REGEX_OK;
    // Set on success alone, so a failed first search does not count as having cleared the table.
    if (found) *tail_clear = true;
    return found;
}

bool regexp_exec(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                 RegexMatch* table)
{
    // last_index may be left from a longer text, so it is brought back to n, where an empty match
    // can still be found.
    size_t start = std::min<size_t>(*last_index, n);
    bool tail_clear = false;
    if (!execute_at(regex, s, n, start, table, &tail_clear)) {
        if (global) *last_index = 0;
        return false;
    }
    if (global) *last_index = (uint32_t)table[0].end;
    return true;
}

int regexp_leading_groups(const RegexMatch* table)
{
    int count = 0;
    while (count < REGEX_MAX_MATCHES && table[count].start >= 0) ++count;
    return count;
}

int regexp_last_paren(const RegexMatch* table)
{
    // Slot 0 is counted but is no group: slots 0 to 2 filled give 3 - 1 = 2, and an empty table
    // gives -1, raised to 0.
    return std::max(regexp_leading_groups(table) - 1, 0);
}

bool regexp_slot_readable(const RegexMatch& slot, size_t n)
{
    // The first two tests also prove that end is not negative, so the cast to size_t cannot turn
    // it into a huge value.
    return slot.start >= 0 && slot.start <= slot.end && (size_t)slot.end <= n;
}

void regexp_match_all(const Regex* regex, const char16_t* s, size_t n, uint32_t* last_index, RegexMatch* table,
                      std::vector<RegexMatch>* matches)
{
    matches->clear();
    *last_index = 0;
    bool tail_clear = false;
    // An empty match at the end raises last_index past the end: that ends
    // the loop (taking it back to the end would match there forever).
    while (*last_index <= n) {
        uint32_t before = *last_index;
        if (!execute_at(regex, s, n, before, table, &tail_clear)) break;
        matches->push_back(table[0]);
        *last_index = (uint32_t)table[0].end;
        if (*last_index == before) ++*last_index;
    }
    *last_index = 0;
}

int64_t regexp_search(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                      RegexMatch* table)
{
    size_t start = std::min<size_t>(*last_index, n);
    bool tail_clear = false;
    if (!execute_at(regex, s, n, start, table, &tail_clear)) {
        if (global) *last_index = 0;
        return -1;
    }
    if (global) *last_index = (uint32_t)table[0].end;
    return table[0].start;
}

static void append_group(TextSink* out, const char16_t* s, const RegexMatch& slot)
{
    if (slot.start >= 0) out->append(s + slot.start, (size_t)(slot.end - slot.start));
}

// Appends the replacement text with its $ sequences resolved for the match
// in the table; `scan` is where this scan step began.
static void append_replacement(TextSink* out, const char16_t* t, size_t tn, const char16_t* s, size_t n,
                               size_t scan, const RegexMatch* table)
{
    for (size_t i = 0; i < tn; ++i) {
        char16_t next = i + 1 < tn ? t[i + 1] : 0;
        // A $ in the last position has no unit after it to select anything, so it is copied like
        // plain text.
        if (t[i] != u'$' || i + 1 >= tn) {
            out->push_back(t[i]);
            continue;
        }
        if (next == u'$') out->push_back(u'$');
        else if (next == u'&') append_group(out, s, table[0]);
        else if (next == u'\'') out->append(s + table[0].end, n - (size_t)table[0].end);
        else if (next == u'`') out->append(s + scan, (size_t)table[0].start - scan);
        else if (next == u'+') { int paren = regexp_last_paren(table); if (paren > 0) append_group(out, s, table[paren]); }
        else if (next >= u'1' && next <= u'9') append_group(out, s, table[next - u'0']);
        else {
            // An unknown sequence keeps its $. The index is not moved past the next unit, which
            // the following round then handles by itself.
            out->push_back(t[i]);
            continue;
        }
        ++i;
    }
}

void regexp_replace(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                    const char16_t* replacement, size_t replacement_length, RegexMatch* table, TextSink* out)
{
    out->reserve(n);  // a replacement text is usually about as long as the input
    // A global replace ignores last_index and covers the whole text; otherwise the units before
    // the start position are copied unchanged.
    size_t scan = global ? 0 : std::min<size_t>(*last_index, n);
    out->append(s, scan);
    bool tail_clear = false;
    while (scan < n && execute_at(regex, s, n, scan, table, &tail_clear)) {
        size_t start = (size_t)table[0].start, end = (size_t)table[0].end;
        out->append(s + scan, start - scan);
        if (start == end) {
            // An empty match replaces nothing; step over one unit.
            if (start >= n) {
                // The units up to n were copied just above, so moving scan to n leaves nothing for
                // the final append to repeat.
                scan = n;
                break;
            }
            out->push_back(s[start]);
            scan = start + 1;
            continue;
        }
        append_replacement(out, replacement, replacement_length, s, n, scan, table);
        scan = end;
        if (!global) break;
    }
    out->append(s + scan, n - scan);
    if (global) *last_index = 0;
}

namespace {

// Uses the string itself as the buffer. Between appends it is longer than its content, so finish
// must run before the string is read.
class StringSink final : public TextSink {
public:
    explicit StringSink(std::u16string* text) : text_(text) { text_->clear(); }
    void finish() { text_->resize(size()); }

private:
    void make_room(size_t n) override
    {
        size_t used = size();
        // Doubling keeps the number of regrowths low: 10 full units and a request for 1 give 20.
        // The resize may move the buffer, so all three pointers are set again from the used count.
        text_->resize(std::max(used + n, 2 * text_->size()));
        begin_ = &(*text_)[0];
        end_ = begin_ + used;
        limit_ = begin_ + text_->size();
    }

    std::u16string* text_;
};

}  // namespace

void regexp_replace(const Regex* regex, bool global, const char16_t* s, size_t n, uint32_t* last_index,
                    const char16_t* replacement, size_t replacement_length, RegexMatch* table,
                    std::u16string* out)
{
    StringSink sink(out);
    regexp_replace(regex, global, s, n, last_index, replacement, replacement_length, table, &sink);
    sink.finish();
}

void regexp_split(const Regex* regex, const char16_t* s, size_t n, uint32_t limit, std::vector<RegexMatch>* pieces)
{
    pieces->clear();
    if (limit == 0) return;
    RegexMatch slot;
    size_t piece_start = 0;
    size_t d = 0;
    while (d <= n && pieces->size() < limit) {
        if (regex_execute(regex, s, n, d, &slot, 1) != REGEX_OK) break;
        // A piece runs from the end of the previous match to the start of this one: "a,b" split at
        // the comma gives 0 to 1, then the rest, 2 to 3.
        pieces->push_back(RegexMatch{(int32_t)piece_start, slot.start});
        piece_start = (size_t)slot.end;
        d = (size_t)slot.end == d ? d + 1 : (size_t)slot.end;
    }
    // The rest of the text counts towards the limit as well, so it is dropped when the matches
    // have already used the limit up.
    if (pieces->size() < limit) pieces->push_back(RegexMatch{(int32_t)piece_start, (int32_t)n});
}
