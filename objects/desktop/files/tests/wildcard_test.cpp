/*
 * Checks the wildcard matcher against a table of patterns and names, and the splitting of pattern
 * lists at their separators. Both functions work on plain strings, so no files are involved.
 */
#include "objects/desktop/files/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, Table)
{
    // In the row "*aab" against "aaab", the first try matches "aa" and then meets 'a' where 'b' is
    // wanted. The matcher goes back to just after the '*' and starts again at the second 'a',
    // where "aab" fits to the end.
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"*.txt", u"notes.txt", true},
        {u"*.TXT", u"Notes.Txt", true},
        {u"*.txt", u"notes.txt.bak", false},
        {u"*.txt", u".txt", true},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"a?c", u"abcd", false},
        {u"a*", u"a", true},
        {u"*", u"anything", true},
        {u"**b", u"aab", true},
        {u"a*b*c", u"axxbyyc", true},
        {u"a*b*c", u"axxbyy", false},
        {u"*ab", u"aab", true},     // '*' backs off and retries one further on
        {u"*aab", u"aaab", true},
        {u"abc", u"abc", true},
        {u"abc", u"ab", false},
        {u"ab", u"abc", false},
        {u"", u"", true},
        {u"*", u"", true},
        {u"?", u"", false},
        {u"\u00c4*", u"\u00e4b", false},  // only A to Z change case
        {u"\u00c4*", u"\u00c4b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)) << " / "
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

TEST(SplitPatternList, EndsAtTheFirstEmptyElement)
{
    using List = std::vector<std::u16string>;
    EXPECT_EQ(SplitPatternList(u"*.txt;*.LOG"), (List{u"*.txt", u"*.LOG"}));
    // A separator at the end adds no empty pattern.
    EXPECT_EQ(SplitPatternList(u"*.txt;"), (List{u"*.txt"}));
    EXPECT_EQ(SplitPatternList(u"a;;b"), (List{u"a"}));
    EXPECT_EQ(SplitPatternList(u";a"), List{});
    EXPECT_EQ(SplitPatternList(u""), List{});
    // A null character separates like a semicolon. The explicit length of 3 is needed, since the
    // literal alone would be read up to the null.
    EXPECT_EQ(SplitPatternList(std::u16string(u"a\0b", 3)), (List{u"a", u"b"}));
}

}  // namespace
