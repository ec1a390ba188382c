// Plain-text replacement in UTF-16 text.
#pragma once

#include <cstddef>
#include <string>

// Replaces the first occurrence of `pattern` in `text` by `replacement`, or
// every occurrence when `all` (scanning on after each replaced occurrence,
// so occurrences never overlap). A null or empty pattern, or a null
// replacement, gives a copy of the text. Returns false (the "null" result)
// for a null or empty text. NUL units are ordinary units throughout.
bool WideStrReplace(const char16_t* text, size_t text_length, const char16_t* pattern, size_t pattern_length,
                    const char16_t* replacement, size_t replacement_length, bool all, std::u16string* out);
