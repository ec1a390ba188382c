// Fuzzes the regular-expression adapter and the pattern operations: the
// first byte picks the flags, the bytes up to the first 0xFF are the
// pattern, the rest the text (each byte one UTF-16 unit, 0x80-0xFE mapped
// into the Latin-1 and Cyrillic ranges for case-insensitive paths).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corelib/regexp_ops.h"

static char16_t unit_of(uint8_t byte)
{
    return byte < 0xC0 ? (char16_t)byte : (char16_t)(0x0400 + (byte - 0xC0));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 512) return 0;
    int flags = REGEX_EXTENDED | (data[0] & (REGEX_ICASE | REGEX_NEWLINE)) |
                ((data[0] & 0x10) ? REGEX_NOCOLLATE | REGEX_ESCAPE_IN_LISTS : 0);
    std::u16string pattern, text;
    size_t i = 1;
    for (; i < size && data[i] != 0xFF; ++i) pattern.push_back(unit_of(data[i]));
    for (++i; i < size; ++i) text.push_back(unit_of(data[i]));

    Regex* regex = nullptr;
    if (regex_compile(&regex, pattern.data(), pattern.size(), flags) != REGEX_OK) {
        regex_error_text(0);
        return 0;
    }
    RegexMatch table[REGEX_MAX_MATCHES];
    uint32_t last_index = 0;
    std::vector<RegexMatch> found;
    std::u16string out;
    const std::u16string replacement = u"<$&|$1|$+|$`|$'>";
    regexp_match_all(regex, text.data(), text.size(), &last_index, table, &found);
    regexp_replace(regex, true, text.data(), text.size(), &last_index, replacement.data(), replacement.size(), table, &out);
    regexp_split(regex, text.data(), text.size(), 2147483647u, &found);
    regexp_search(regex, false, text.data(), text.size(), &last_index, table);
    regex_free(regex);
    return 0;
}
