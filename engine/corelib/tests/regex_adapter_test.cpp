/*
 * Checks the regular-expression adapter over UTF-16 text: which match is chosen, anchors, case
 * folding, classes, sub-matches and compile errors. Most tests go through first_match, which
 * compiles a pattern, runs it once and gives the match as text; compile hands the Regex to a
 * RegexPtr that frees it. The last two tests walk a text holding each of the 65536 unit values and
 * compare the adapter with a second matcher at each step.
 */
#include "engine/corelib/regex_adapter.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/corelib/regex_traits.h"

#include "engine/corelib/tests/test_text.h"

namespace {

// The flags a RegExp literal or `new RegExp` compiles with.
constexpr int kLiteralFlags = REGEX_EXTENDED | REGEX_NOCOLLATE | REGEX_ESCAPE_IN_LISTS;

// Lets unique_ptr release a Regex through regex_free, so a test that leaves early on a failed
// ASSERT does not leak it.
struct RegexDeleter {
    void operator()(Regex* regex) const { regex_free(regex); }
};
typedef std::unique_ptr<Regex, RegexDeleter> RegexPtr;

RegexPtr compile(const std::u16string& pattern, int flags = kLiteralFlags)
{
    Regex* regex = nullptr;
    int code = regex_compile(&regex, pattern.data(), pattern.size(), flags);
    // EXPECT does not stop the test, so after a bad pattern the caller receives a null pointer and
    // has to check it before use.
    EXPECT_EQ(REGEX_OK, code) << A(pattern) << ": " << A(regex_error_text(code));
    return RegexPtr(regex);
}

// The first match of the pattern in the text from `start`, as "start-end", or "none".
std::string first_match(const char* pattern, const char* text, int flags = kLiteralFlags, size_t start = 0)
{
    RegexPtr regex = compile(U(pattern), flags);
    if (!regex) return "bad pattern";
    std::u16string t = U(text);
    RegexMatch match;
    int result = regex_execute(regex.get(), t.data(), t.size(), start, &match, 1);
    // Anything but REGEX_OK ends up as "none", so a failure while matching looks the same as no
    // match.
    if (result != REGEX_OK) return "none";
    return std::to_string(match.start) + "-" + std::to_string(match.end);
}

TEST(RegexAdapter, LeftmostLongest)
{
    // Alternatives are not taken in order of writing: a|ab on "abc" gives the longer "ab". In the
    // next pattern the whole match counts, so ab, c and d together reach all four units.
    EXPECT_EQ("0-2", first_match("a|ab", "abc"));
    EXPECT_EQ("0-4", first_match("(a|ab)(c|bcd)(d*)", "abcd"));
    EXPECT_EQ("0-0", first_match("x*y*z*", "axyz"));  // leftmost wins over longest
}

TEST(RegexAdapter, AnchorsFollowTheNewlineFlag)
{
    EXPECT_EQ("none", first_match("^a", "b\na"));
    // With the flag, ^ also matches after the line feed at index 1, so the match starts at 2. The
    // flag also stops the dot from matching a line feed.
    EXPECT_EQ("2-3", first_match("^a", "b\na", kLiteralFlags | REGEX_NEWLINE));
    EXPECT_EQ("none", first_match("a$", "a\nb"));
    EXPECT_EQ("0-1", first_match("a$", "a\nb", kLiteralFlags | REGEX_NEWLINE));
    EXPECT_EQ("0-3", first_match("a.b", "a\nb"));
    EXPECT_EQ("none", first_match("a.b", "a\nb", kLiteralFlags | REGEX_NEWLINE));
}

TEST(RegexAdapter, SearchFromAnOffsetKeepsTheRealStart)
{
    // Starting at 1 does not make index 1 the start of the text, and \b still looks at the unit
    // before it: in "ba" that is a letter, so there is no boundary. Positions are counted from the
    // start of the text, and starting at its very end is allowed.
    EXPECT_EQ("none", first_match("^a", "aaa", kLiteralFlags, 1));
    EXPECT_EQ("2-3", first_match("\\ba", "b a", kLiteralFlags, 1));
    EXPECT_EQ("none", first_match("\\ba", "ba", kLiteralFlags, 1));
    EXPECT_EQ("3-3", first_match("$", "abc", kLiteralFlags, 3));
}

TEST(RegexAdapter, CaseInsensitiveBeyondAscii)
{
    const int icase = kLiteralFlags | REGEX_ICASE;
    // Folding applies to ranges as well as single letters: the capitals here match a range written
    // in small letters.
    EXPECT_EQ("0-3", first_match("[\u00e0-\u00fe]+", "\u00c0\u00c9\u00ce", icase));
    EXPECT_EQ("0-6", first_match("[\u0430-\u044f]+", "\u041f\u0420\u0418\u0412\u0415\u0422", icase));
    EXPECT_EQ("0-1", first_match("\u03c3", "\u03a3", icase));
    // Case folding works unit by unit, so the sharp s matches itself but never the two letters SS.
    EXPECT_EQ("0-6", first_match("stra\u00dfe", "STRA\u00dfE", icase));
    EXPECT_EQ("none", first_match("stra\u00dfe", "STRASSE", icase));
    EXPECT_EQ("none", first_match("\u00e9", "\u00c9"));
    EXPECT_EQ("0-1", first_match("\u00c9", "\u00e9", icase));
}

TEST(RegexAdapter, OwnClassesAndWhiteSpace)
{
    EXPECT_EQ("0-1", first_match("\\s", "\u3000"));
    EXPECT_EQ("0-1", first_match("\\s", "\u00a0"));
    EXPECT_EQ("0-2", first_match("\\w+", "\u00e9\u4e2d!"));
    // The classes reach beyond ASCII: U+0663 is an Arabic-Indic digit.
    EXPECT_EQ("0-1", first_match("[[:digit:]]", "\u0663"));
    EXPECT_EQ("0-1", first_match("[[:upper:]]", "\u00c9"));
    EXPECT_EQ("none", first_match("[[:lower:]]", "\u00c9"));
    EXPECT_EQ("0-1", first_match("[[:alpha:]]", "\u00c9"));
    EXPECT_EQ("0-2", first_match("[\\d]+", "42"));
    // Without escapes in lists a backslash in a list is literal (class shortcuts
    // like \d still work, as the library has it).
    EXPECT_EQ("0-1", first_match("[a\\]", "\\", REGEX_EXTENDED));
    EXPECT_EQ("0-1", first_match("[\\d]", "7", REGEX_EXTENDED));
}

TEST(RegexAdapter, SubMatches)
{
    RegexPtr regex = compile(u"(a)?(b)");
    std::u16string text = u"b";
    RegexMatch matches[REGEX_MAX_MATCHES];
    ASSERT_EQ(REGEX_OK, regex_execute(regex.get(), text.data(), text.size(), 0, matches, REGEX_MAX_MATCHES));
    EXPECT_EQ(2u, regex_group_count(regex.get()));
    EXPECT_EQ(0, matches[0].start);
    // The optional group took no part in the match, so it is marked -1; an empty match would have
    // had a real position. Slots past the last group are set to -1 as well, so a caller may read
    // the whole table.
    EXPECT_EQ(-1, matches[1].start);
    EXPECT_EQ(0, matches[2].start);
    EXPECT_EQ(1, matches[2].end);
    for (int i = 3; i < REGEX_MAX_MATCHES; ++i) EXPECT_EQ(-1, matches[i].start);
}

TEST(RegexAdapter, NulAndSurrogateUnitsAreOrdinary)
{
    RegexPtr regex = compile(u"b");
    // The explicit length keeps the NUL, which would otherwise end the text after "a".
    std::u16string text(u"a\0b", 3);
    RegexMatch match;
    ASSERT_EQ(REGEX_OK, regex_execute(regex.get(), text.data(), text.size(), 0, &match, 1));
    EXPECT_EQ(2, match.start);
    EXPECT_EQ("0-2", first_match("^..$", "\U0001F600"));  // a pair is two units
    std::u16string with_nul(u"a\0c", 3);
    regex = compile(with_nul);
    text = std::u16string(u"xa\0c", 4);
    ASSERT_EQ(REGEX_OK, regex_execute(regex.get(), text.data(), text.size(), 0, &match, 1));
    EXPECT_EQ(1, match.start);
}

TEST(RegexAdapter, CompileErrors)
{
    // In the last pattern the backslash escapes the closing bracket, so the set never ends; the
    // same pattern compiles when escapes in lists are off.
    struct Case { const char16_t* pattern; int flags; } cases[] = {
        {u"(", kLiteralFlags}, {u"[a", kLiteralFlags}, {u"*a", kLiteralFlags},
        {u"a{2,1}", kLiteralFlags}, {u"[z-a]", kLiteralFlags}, {u"\\", kLiteralFlags},
        {u"[[:nope:]]", kLiteralFlags}, {u"[a\\]", kLiteralFlags},
    };
    for (const Case& c : cases) {
        // A pointer that is not null, and is never followed, shows that a failed compile itself
        // resets it to null.
        Regex* regex = reinterpret_cast<Regex*>(1);
        std::u16string pattern = c.pattern;
        int code = regex_compile(&regex, pattern.data(), pattern.size(), c.flags);
        // Compile errors have codes above REGEX_NOMATCH, so they cannot be mistaken for a plain
        // miss.
        EXPECT_GT(code, REGEX_NOMATCH) << A(pattern);
        EXPECT_EQ(nullptr, regex);
        EXPECT_FALSE(regex_error_text(code).empty());
    }
    EXPECT_EQ("Unmatched [ or [^", A(regex_error_text(7)).substr(0, 17));
}

}  // namespace

// A pattern that is one bracket set is matched by a scan over the units; it
// must find exactly what the general matcher finds for the same set written
// so that the scan does not apply (`{1}`), over every unit value.
TEST(RegexAdapter, SingleSetScanAgreesWithTheMatcher)
{
    struct Case {
        const char16_t* set;
        int flags;
    };
    // The sets cover negation, a literal hyphen, ranges up to the last unit and folding across
    // blocks: U+00B5 and U+03BC share one capital letter.
    const Case cases[] = {
        {u"[aeiou]", kLiteralFlags},
        {u"[^a-z]", kLiteralFlags},
        {u"[a-zA-Z0-9_]", kLiteralFlags},
        {u"[-a]", kLiteralFlags},
        {u"[^-]", kLiteralFlags | REGEX_NEWLINE},
        {u"[k\u00e0-\u00ff\u0430-\u044f]", kLiteralFlags | REGEX_ICASE},
        {u"[\u00b5\u03bc\u4e00-\u9fff\ufff0-\uffff]", kLiteralFlags | REGEX_ICASE},
        {u"[a-c]", REGEX_EXTENDED},
        {u"[^x-z]", REGEX_EXTENDED | REGEX_ICASE},
    };
    std::u16string text;
    // Each unit stands at the index equal to its value, so a reported position names the unit that
    // differs.
    for (uint32_t unit = 0; unit <= 0xffff; ++unit) text.push_back((char16_t)unit);
    for (const Case& c : cases) {
        RegexPtr scan = compile(c.set, c.flags);
        RegexPtr general = compile(std::u16string(c.set) + u"{1}", c.flags);
        ASSERT_TRUE(scan && general);
        size_t start = 0;
        for (;;) {
            // Both tables start with 7 in each slot, so a slot that only one of the matchers fills
            // in shows up as a difference.
            RegexMatch a[3] = {{7, 7}, {7, 7}, {7, 7}}, b[3] = {{7, 7}, {7, 7}, {7, 7}};
            int found_a = regex_execute(scan.get(), text.data(), text.size(), start, a, 3);
            int found_b = regex_execute(general.get(), text.data(), text.size(), start, b, 3);
            ASSERT_EQ(found_b, found_a) << A(c.set) << " from " << start;
            if (found_a != REGEX_OK) break;
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(b[i].start, a[i].start) << A(c.set) << " slot " << i << " from " << start;
                ASSERT_EQ(b[i].end, a[i].end) << A(c.set) << " slot " << i << " from " << start;
            }
            // A set matches exactly one unit, so the end lies past the old start and the loop
            // always moves on.
            start = (size_t)a[0].end;
        }
    }
}

// Bracket sets keep each unit's answer; matching must find what the
// library finds over plain wide text (no kept answers), over every unit.
TEST(RegexAdapter, KeptSetAnswersAgreeWithTheLibrary)
{
    namespace rc = boost::regex_constants;
    // Boost's extended syntax turns escapes in lists off; the cases that compile with
    // REGEX_ESCAPE_IN_LISTS clear that bit again, so both sides read the pattern alike.
    const rc::syntax_option_type literal = rc::extended | boost::regbase::nocollate;
    struct Case {
        const char16_t* pattern;
        int flags;
        rc::syntax_option_type syntax;
    };
    const Case cases[] = {
        {u"[a-z]+[0-9]+", kLiteralFlags, literal & ~boost::regbase::no_escape_in_lists},
        {u"x?[^a-z0-9]{2,3}", kLiteralFlags, literal & ~boost::regbase::no_escape_in_lists},
        {u"[k\u00e0-\u00ff[:digit:]]+", kLiteralFlags | REGEX_ICASE,
         (literal & ~boost::regbase::no_escape_in_lists) | rc::icase},
        {u"([a-c]|[^x-z])[[:alpha:]]", REGEX_EXTENDED | REGEX_ICASE, rc::extended | rc::icase},
    };
    std::u16string text;
    std::wstring wide;
    for (uint32_t unit = 0; unit <= 0xffff; ++unit) {
        text.push_back((char16_t)unit);
        // Both texts have the same length and order, so their positions can be compared directly.
        wide.push_back((wchar_t)unit);
    }
    for (const Case& c : cases) {
        RegexPtr ours = compile(c.pattern, c.flags);
        std::wstring pattern(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
        // Sharing RegexTraits gives both sides the same class and case rules, which leaves the
        // matching itself as the thing compared.
        boost::basic_regex<wchar_t, RegexTraits> library(pattern, c.syntax);
        ASSERT_TRUE(ours);
        size_t start = 0;
        for (;;) {
            RegexMatch match;
            int found = regex_execute(ours.get(), text.data(), text.size(), start, &match, 1);
            boost::wsmatch expected;
            boost::match_flag_type flags = boost::match_single_line;
            // The unit before the start may be looked at only when there is one; at 0 this flag
            // would allow a read before the text.
            if (start > 0) flags |= boost::match_prev_avail;
            bool library_found = boost::regex_search(wide.cbegin() + start, wide.cend(), expected, library, flags);
            ASSERT_EQ(library_found, found == REGEX_OK) << A(c.pattern) << " from " << start;
            if (!library_found) break;
            ASSERT_EQ(expected[0].first - wide.cbegin(), match.start) << A(c.pattern) << " from " << start;
            ASSERT_EQ(expected[0].second - wide.cbegin(), match.end) << A(c.pattern) << " from " << start;
            // Steps on by at least one unit, so that an empty match could not hold the loop in
            // place.
            start = (size_t)match.end > start ? (size_t)match.end : start + 1;
        }
    }
}
