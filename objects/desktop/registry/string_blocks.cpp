/*
 * Splits blocks of NUL-terminated strings by scanning from one NUL to the next, and closes blocks
 * in place by looking only at their last two bytes.
 */
#include "objects/desktop/registry/string_blocks.h"

#include <cstring>

std::vector<std::string> string_block_split(const char* bytes, size_t n)
{
    std::vector<std::string> strings;
    size_t at = 0;
    while (at < n && bytes[at]) {
        const void* nul = memchr(bytes + at, 0, n - at);
        size_t end = nul ? (size_t)((const char*)nul - bytes) : n;
        strings.emplace_back(bytes + at, end - at);
        // For "a\0bc" this goes from 0 to 2, then to 5, one past the size, which is why the loop
        // tests the bound before the byte.
        at = end + 1;
    }
    return strings;
}

void string_block_close_for_registry(std::string* block)
{
    size_t n = block->size();
    if (n >= 2) {
        bool last_nul = (*block)[n - 1] == 0, before_nul = (*block)[n - 2] == 0;
        if (last_nul) {
            if (!before_nul) block->push_back(0);
            return;
        }
        if (before_nul) return;
    }
    block->append(2, '\0');
}

void string_block_close_for_profile(std::string* block)
{
    size_t n = block->size();
    if (n >= 2 && (*block)[n - 1] == 0) {
        if ((*block)[n - 2] != 0) block->push_back(0);
        return;
    }
    block->append(2, '\0');
}
