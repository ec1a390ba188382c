// Plain-text replacement (see string_replace.h).
#include "engine/corelib/string_replace.h"

#include <algorithm>
#include <functional>

// Builds the result in one left-to-right pass, copying the text before a match and then the
// replacement. Because `out` is cleared first, none of the three inputs may point into its buffer.
bool WideStrReplace(const char16_t* text, size_t text_length, const char16_t* pattern, size_t pattern_length,
                    const char16_t* replacement, size_t replacement_length, bool all, std::u16string* out)
{
    out->clear();
    if (text == nullptr || text_length == 0) return false;
    if (pattern == nullptr || pattern_length == 0 || replacement == nullptr) {
        out->assign(text, text_length);
        return true;
    }
    const char16_t* end = text + text_length;
    std::boyer_moore_horspool_searcher<const char16_t*> searcher(pattern, pattern + pattern_length);
    const char16_t* copied = text;
    for (;;) {
        const char16_t* found = searcher(copied, end).first;
        if (found == end) break;
        out->append(copied, found);
        out->append(replacement, replacement_length);
        // Resuming past the whole match keeps it from being searched again: replacing all "aa" in
        // "aaa" by "b" gives "ba".
        copied = found + pattern_length;
        if (!all) break;
    }
    out->append(copied, end);
    return true;
}
