/*
 * Calls the regular-expression operations directly on compiled expressions and UTF-16 buffers,
 * without running scripts. Compiled holds an expression for the length of a scope, and the Ops
 * fixture supplies the state the operations work on, a match table and last_index. Its helpers
 * convert literals to UTF-16, run one operation and return printable text. Because last_index
 * lives in the fixture, a call sees the value the previous call in the same test left there. The
 * flag, source text and error line helpers and the plain text replacement are checked without the
 * fixture.
 */
#include "engine/corelib/regexp_ops.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "engine/corelib/string_replace.h"
#include "engine/corelib/tests/test_text.h"

namespace {

constexpr int kLiteralFlags = REGEX_EXTENDED | REGEX_NOCOLLATE | REGEX_ESCAPE_IN_LISTS;

struct Compiled {
    Regex* regex = nullptr;
    explicit Compiled(const char* pattern, int flags = kLiteralFlags)
    {
        std::u16string p = U(pattern);
        // Not an ASSERT, because a fatal assertion returns from the function it stands in and
        // cannot be used in a constructor.
        EXPECT_EQ(REGEX_OK, regex_compile(&regex, p.data(), p.size(), flags)) << pattern;
    }
    ~Compiled() { regex_free(regex); }
};

// GoogleTest builds a new fixture for each test, so last_index starts at 0 every time. Within a
// test it has to be set by hand wherever an earlier call may have moved it.
struct Ops : ::testing::Test {
    RegexMatch table[REGEX_MAX_MATCHES];
    uint32_t last_index = 0;

    std::string replace(const char* pattern, bool global, const char* text, const char* replacement,
                        int flags = kLiteralFlags)
    {
        Compiled re(pattern, flags);
        std::u16string s = U(text), t = U(replacement), out;
        regexp_replace(re.regex, global, s.data(), s.size(), &last_index, t.data(), t.size(), table, &out);
        return A(out);
    }

    // The ranges must come from this same text. The start is included and the end is not, so an
    // empty match becomes an empty piece.
    std::vector<std::string> pieces_of(const std::u16string& s, const std::vector<RegexMatch>& ranges)
    {
        std::vector<std::string> pieces;
        for (const RegexMatch& r : ranges) pieces.push_back(A(s.substr(r.start, r.end - r.start)));
        return pieces;
    }

    std::vector<std::string> match_all(const char* pattern, const char* text)
    {
        Compiled re(pattern);
        std::u16string s = U(text);
        std::vector<RegexMatch> found;
        regexp_match_all(re.regex, s.data(), s.size(), &last_index, table, &found);
        return pieces_of(s, found);
    }

    // Splitting takes neither last_index nor the match table, so its result does not depend on
    // earlier calls. The default limit is the largest signed 32-bit value, far more pieces than
    // these texts can give.
    std::vector<std::string> split(const char* pattern, const char* text, uint32_t limit = 2147483647)
    {
        Compiled re(pattern);
        std::u16string s = U(text);
        std::vector<RegexMatch> ranges;
        regexp_split(re.regex, s.data(), s.size(), limit, &ranges);
        return pieces_of(s, ranges);
    }
};

// Lists of several texts need their own parentheses inside the EXPECT macros, since the
// preprocessor would otherwise split them at the commas.
typedef std::vector<std::string> Texts;

TEST_F(Ops, ReplaceContinuesInsideTheSameText)
{
    // The start anchor means the start of the whole text, so after the first a is replaced the
    // next one does not count as a new start.
    EXPECT_EQ("baa", replace("^a", true, "aaa", "b"));
    EXPECT_EQ("b[a]n[a]n[a]", replace("a", true, "banana", "[$&]"));
    EXPECT_EQ("b[a]nana", replace("a", false, "banana", "[$&]"));
    EXPECT_EQ("abc", replace("$", true, "abc", "!"));
    EXPECT_EQ("abc", replace("x*", true, "abc", "-"));
    // The pattern already matches emptily before the a. The result shows that this empty match is
    // passed over and the b at 1 to 2 is replaced, whereas x* above has nothing but empty matches
    // and changes nothing.
    EXPECT_EQ("a-c", replace("b*", false, "abc", "-"));
    EXPECT_EQ("x\\u000Ab", replace("^a", true, "a\nb", "x"));
    EXPECT_EQ("a\\u000Ab", replace("^b", true, "a\nb", "x"));
    // With REGEX_NEWLINE the anchor also holds after a line break, so both letters are replaced;
    // the row before, without it, leaves the b alone.
    EXPECT_EQ("x\\u000Ax", replace("^.", true, "a\nb", "x", kLiteralFlags | REGEX_NEWLINE));
    EXPECT_EQ(0u, last_index);
}

TEST_F(Ops, ReplacementSequences)
{
    EXPECT_EQ("Smith, John", replace("([a-z]+) ([a-z]+)", false, "John Smith", "$2, $1", kLiteralFlags | REGEX_ICASE));
    EXPECT_EQ("ax$yc", replace("b", false, "abc", "x$$y"));
    EXPECT_EQ("a[c]c", replace("b", false, "abc", "[$']"));
    EXPECT_EQ("xyaa[xyaa]", replace("b+", false, "xyaabb", "[$`]"));
    EXPECT_EQ("a<b>c", replace("(b)(x)?", false, "abc", "<$+>"));
    // With no groups in the pattern, $+, $1 and $9 insert nothing. In the next row $x, $0 and a
    // final $ are no sequences and stay in the text.
    EXPECT_EQ("a<>c", replace("b", false, "abc", "<$+$1$9>"));
    EXPECT_EQ("a$x$0$c", replace("b", false, "abc", "$x$0$"));
}

TEST_F(Ops, ReplaceWithoutGlobalStartsAtLastIndex)
{
    // The search begins at unit 2, so the a at 0 is kept and the one at 2 is replaced. A start
    // beyond the end, such as 99, finds nothing and returns the text as it was.
    last_index = 2;
    EXPECT_EQ("aXbXa", replace("a", false, "aXaXa", "b"));
    last_index = 99;
    EXPECT_EQ("aXaXa", replace("a", false, "aXaXa", "b"));
}

TEST_F(Ops, MatchAllTerminatesAndCollects)
{
    EXPECT_EQ((Texts{"1", "2", "3"}), match_all("[0-9]", "a1b2c3"));
    EXPECT_EQ(Texts{}, match_all("z", "abc"));
    // Empty matches are found at 0, 1 and 2, the last one at the end of the text. The search has
    // to move on after an empty match, or it would find the same one again without end.
    EXPECT_EQ((Texts{"", "", ""}), match_all("x*", "ab"));
    EXPECT_EQ((Texts{"", ""}), match_all("$", "abc"));
    EXPECT_EQ((Texts{"a"}), match_all("^a", "aaa"));
    EXPECT_EQ(0u, last_index);
}

TEST_F(Ops, Split)
{
    EXPECT_EQ((Texts{"", "a", "b", "c", ""}), split("x*", "abc"));
    EXPECT_EQ((Texts{"a", "b", "", "c"}), split(",", "a,b,,c"));
    EXPECT_EQ((Texts{"a", ""}), split(",", "a,"));
    EXPECT_EQ((Texts{"a", "b"}), split(",", "a,b,c", 2));
    // A limit of 0 gives no pieces, which differs from splitting an empty text: that gives one
    // empty piece.
    EXPECT_EQ(Texts{}, split(",", "a,b", 0));
    EXPECT_EQ((Texts{"abc"}), split(",", "abc"));
    EXPECT_EQ((Texts{""}), split(",", ""));
}

TEST_F(Ops, ExecSearchAndLastIndex)
{
    Compiled re("o");
    std::u16string s = u"foo";
    // test with a global expression: true, true, then false with lastIndex reset
    EXPECT_TRUE(regexp_exec(re.regex, true, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(2u, last_index);
    EXPECT_TRUE(regexp_exec(re.regex, true, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(3u, last_index);
    EXPECT_FALSE(regexp_exec(re.regex, true, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(0u, last_index);
    last_index = 7;
    // The text does contain an o, so failing here shows that the search starts at last_index even
    // without the global flag. Unlike the global case, the failure leaves last_index as it was.
    EXPECT_FALSE(regexp_exec(re.regex, false, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(7u, last_index);
    last_index = 0;
    EXPECT_EQ(1, regexp_search(re.regex, false, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(1, regexp_search(re.regex, true, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(2u, last_index);
    // The global search before this left last_index at 2, and the failure sets it back to 0. The
    // temporary expression lives until the call is done.
    EXPECT_EQ(-1, regexp_search(Compiled("z").regex, true, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(0u, last_index);
}

TEST_F(Ops, MatchTableHelpers)
{
    Compiled re("(a)?(b)(c)?");
    std::u16string s = u"xbc";
    ASSERT_TRUE(regexp_exec(re.regex, false, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(1, regexp_leading_groups(table));  // group 1 did not take part
    // The index of the last group in the unbroken run from the start. It is 0 here although b and
    // c both matched, because group 1 breaks the run at once; in the second pattern the run ends
    // after group 1.
    EXPECT_EQ(0, regexp_last_paren(table));
    Compiled re2("(a)(b)?(c)");
    s = u"ac";
    ASSERT_TRUE(regexp_exec(re2.regex, false, s.data(), s.size(), &last_index, table));
    EXPECT_EQ(2, regexp_leading_groups(table));
    EXPECT_EQ(1, regexp_last_paren(table));
    // A table filled for a longer text must not be read against a shorter one.
    EXPECT_TRUE(regexp_slot_readable(RegexMatch{1, 3}, 3));
    EXPECT_FALSE(regexp_slot_readable(RegexMatch{1, 3}, 2));
    // Negative offsets mark a group that took no part, so such a slot is unreadable whatever the
    // length of the text.
    EXPECT_FALSE(regexp_slot_readable(RegexMatch{-1, -1}, 2));
}

TEST_F(Ops, GlobalReplaceIsLinear)
{
    std::u16string s;
    for (int i = 0; i < 512 * 1024; ++i) s += u"ab";
    Compiled re("a");
    std::u16string t = u"xy", out;
    // Processor time, so a busy machine does not fail the test.
    std::clock_t started = std::clock();
    regexp_replace(re.regex, true, s.data(), s.size(), &last_index, t.data(), t.size(), table, &out);
    double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
    // Half of the units are a and each becomes two, so the result is one and a half times as long.
    EXPECT_EQ(s.size() * 3 / 2, out.size());
    EXPECT_EQ(u"xybxyb", out.substr(0, 6));
    // Quadratic copying of a 1 MB text would take minutes.
    EXPECT_LT(seconds, 20.0);
    std::printf("global replace of %zu units: %.3f s\n", s.size(), seconds);
}

TEST(RegexpHelpers, FlagsTextsAndErrorLine)
{
    std::u16string letters = u"gimxg";
    uint32_t flags = regexp_flags_from_letters(letters.data(), letters.size());
    EXPECT_EQ(REGEXP_GLOBAL | REGEXP_IGNORE_CASE | REGEXP_MULTILINE, flags);
    // Ignoring case adds 2 and multiline adds 8 to the base value, and passing true changes that
    // base from 0x301 to 1. The global flag adds nothing, because the operations receive it as a
    // separate argument.
    EXPECT_EQ(0x301 | 2 | 8, regexp_compile_flags(flags, false));
    EXPECT_EQ(1 | 2 | 8, regexp_compile_flags(flags, true));
    EXPECT_EQ(0x301, regexp_compile_flags(REGEXP_GLOBAL, false));
    EXPECT_EQ("/a/gim", A(regexp_source_text(u"a", 1, flags)));
    EXPECT_EQ("/x/m", A(regexp_source_text(u"x", 1, REGEXP_MULTILINE)));
    std::u16string line = regexp_error_line(8);
    EXPECT_EQ(u"RegExp runtime error: ", line.substr(0, 22));
    EXPECT_GT(line.size(), 22u);
    // The prefix is 22 units long, so the checks ask for some message after it and a line of at
    // most 255 units.
    EXPECT_LE(line.size(), 255u);
}

TEST(WideStrReplace, Cases)
{
    // Matches are taken from the left without overlap: in aaa the first two letters become b and
    // the last a remains. An empty pattern matches nowhere.
    struct Case { const char16_t* text; const char16_t* pattern; const char16_t* replacement; bool all; const char16_t* expected; } cases[] = {
        {u"aaa", u"aa", u"b", true, u"ba"},
        {u"abab", u"b", u"", true, u"aa"},
        {u"abab", u"b", u"XY", false, u"aXYab"},
        {u"abc", u"", u"x", true, u"abc"},
        {u"abc", u"z", u"x", true, u"abc"},
        {u"abc", u"abc", u"", true, u""},
    };
    for (const Case& c : cases) {
        std::u16string t = c.text, p = c.pattern, r = c.replacement, out;
        EXPECT_TRUE(WideStrReplace(t.data(), t.size(), p.data(), p.size(), r.data(), r.size(), c.all, &out));
        EXPECT_EQ(A(c.expected), A(out));
    }
    std::u16string out;
    // An empty text counts as failure, whether its pointer is null or not.
    EXPECT_FALSE(WideStrReplace(u"", 0, u"a", 1, u"b", 1, true, &out));
    EXPECT_FALSE(WideStrReplace(nullptr, 0, u"a", 1, u"b", 1, true, &out));
    // A null replacement succeeds and leaves the text unchanged, while an empty one that is not
    // null deletes the matches, as in the second case of the table.
    EXPECT_TRUE(WideStrReplace(u"abc", 3, u"b", 1, nullptr, 0, true, &out));
    EXPECT_EQ(u"abc", out);
    // The length is given explicitly because construction from the bare literal would stop at the
    // inner zero unit.
    std::u16string with_nul(u"a\0a", 3);
    EXPECT_TRUE(WideStrReplace(with_nul.data(), 3, u"a", 1, u"b", 1, true, &out));
    EXPECT_EQ(std::u16string(u"b\0b", 3), out);
}

}  // namespace
