#include "objects/desktop/files/wildcard.h"

static char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; }

bool WildcardMatch(const std::u16string& pattern, const std::u16string& name)
{
    // Past its end the pattern reads as a terminator, which no name holds.
    auto at = [&](size_t i) -> char16_t { return i < pattern.size() ? pattern[i] : u'\0'; };
    size_t p = 0, n = 0;
    while (n < name.size() && at(p) != u'*') {
        if (lower(at(p)) != lower(name[n]) && at(p) != u'?') return false;
        ++p;
        ++n;
    }
    // After a '*': where to resume in the pattern, and the next name
    // position that '*' may swallow up to.
    size_t pattern_resume = 0, name_resume = 0;
    while (n < name.size()) {
        if (at(p) == u'*') {
            if (++p == pattern.size()) return true;
            pattern_resume = p;
            name_resume = n + 1;
        } else if (lower(at(p)) == lower(name[n]) || at(p) == u'?') {
            ++p;
            ++n;
        } else {
            p = pattern_resume;
            n = name_resume++;
        }
    }
    while (at(p) == u'*') ++p;
    return p >= pattern.size();
}

std::vector<std::u16string> SplitPatternList(const std::u16string& text)
{
    std::vector<std::u16string> patterns;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(std::u16string(u";\0", 2), start);
        if (end == std::u16string::npos) end = text.size();
        if (end == start) break;
        patterns.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}
