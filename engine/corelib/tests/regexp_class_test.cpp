// The RegExp class and the String pattern methods, run as scripts.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/corelib/tests/script_runner.h"

namespace {

// Every row runs in an interpreter of its own, so neither lastIndex nor the RegExp statics carry
// over between rows. Flag letters read back in the order g, i, m however they were given, and an
// unknown letter drops out: 'mxg' becomes /a/gm. An empty or numeric pattern turns into the source
// ^, which matches at the start of 'xyz'. A pattern that does not compile gives a value equal to
// null, and storing 'x' in lastIndex keeps the earlier 3.
TEST(RegExpClass, ConstructionTextAndFlags)
{
    expect_cases({
        {"new RegExp('a', 'gim').toString()", "/a/gim"},
        {"new RegExp('a', 'mxg').toString()", "/a/gm"},
        {"/b+/i.toString()", "/b+/i"},
        {"RegExp.toString()", "[Object RegExp]"},
        {"var r = new RegExp(''); r.source + ':' + r.test('xyz')", "^:true"},
        {"var r = new RegExp(5); r.source", "^"},
        {"var r = RegExp('a', 'g'); r.global + ',' + r.ignoreCase + ',' + r.multiline", "true,false,false"},
        {"new RegExp('a(') == null", "true"},
        {"var r = /a/; r.lastIndex = 3; r.lastIndex = 'x'; r.lastIndex", "3"},
        {"var r = /a/; r.source = 'b'; r.source", "a"},
        {"typeof RegExp.global", "undefined"},
    });
}

TEST(RegExpClass, BadPatternWritesTheErrorLine)
{
    ScriptRunner runner;
    EXPECT_EQ(runner.run("new RegExp('a(')"), "null");
    // A fatal check, because the next statement reads trace[0] and needs the line to exist.
    ASSERT_EQ(runner.trace.size(), 1u);
    // With position 0, rfind can match at the very start alone, so a result of 0 means the line
    // begins with this prefix. The wording after it is left open.
    EXPECT_EQ(runner.trace[0].rfind("RegExp runtime error: ", 0), 0u) << runner.trace[0];
}

// The result array ends before the first group that took no part, so /(a)?(b)/ on 'b' has length 1
// although (b) matched. With g, lastIndex carries the search on: on 'ba' the first test ends at 2,
// and the second starts there and fails. The statics belong to the last match made by whichever
// expression, so r.$1 on the unused /q/ reads the b captured by /x(b)/.
TEST(RegExpClass, ExecTestAndStatics)
{
    expect_cases({
        {"var m = /(a)?(b)/.exec('b'); m.length + ':' + m[0]", "1:b"},
        {"var m = /(a)(b)/.exec('xab'); m.length + ':' + m + ':' + m.index + ':' + m.input", "3:ab,a,b:1:xab"},
        {"/x/.exec('abc') == null", "true"},
        {"var r = /a/g; r.test('ba') + ',' + r.test('ba')", "true,false"},
        {"var r = /a/g; r.test('ba'); r.lastIndex", "2"},
        {"var r = /a/; r.test('ba'); r.lastIndex", "0"},
        {"var r = /o/g; r.exec('foo'); r.exec('foo').index", "2"},
        {"var r = /b/; r('abc').index", "1"},
        {"/(b)/.exec('abc'); RegExp.$1 + RegExp.lastMatch + RegExp.leftContext + RegExp.rightContext", "bbac"},
        {"/(b)(c)?/.exec('abd'); RegExp.$2 == null && RegExp.lastParen == 'b'", "true"},
        {"/x(b)/.exec('xbz'); var r = /q/; r.$1 + r.input", "bxbz"},
        {"/b/.exec('abc'); RegExp.$_", "abc"},
        {"/b/.exec('abc'); RegExp.$1 = 'z'; RegExp.lastMatch", "b"},
        {"var r = /(\\w+)/; r.exec('hello'); r.exec(); RegExp.$1", "hello"},
    });
}

// A match table from a longer input is never read against a newer, shorter one.
TEST(RegExpClass, StaticsStayInsideTheLastInput)
{
    // In the first row $1 was units 3 to 4 of 'abcde'. The failed search still makes 'x' the last
    // input, and that range lies outside its single unit, so the static reads as null.
    expect_cases({
        {"/(d)(e)/.exec('abcde'); /zz/.exec('x'); RegExp.$1 + ',' + RegExp.lastMatch + ',' + RegExp.rightContext",
         "null,null,null"},
        {"/(d)(e)/.exec('abcde'); 'x'.search(/q/); RegExp.leftContext", "null"},
        // A loop's first match clears the groups an earlier expression left;
        // an operation without a match leaves the table alone.
        {"/(a)(b)(c)(d)(e)/.exec('abcde'); 'abcde'.replace(/(b)/g, 'z'); RegExp.$1 + RegExp.$5", "bnull"},
        {"/(a)(b)(c)(d)(e)/.exec('abcde'); 'abcde'.replace(/(x)/g, 'z'); RegExp.$1 + RegExp.$5", "ae"},
        {"/(a)(b)(c)(d)(e)/.exec('abcde'); 'abcde'.match(/(c)/g); RegExp.$1 + RegExp.$2", "cnull"},
    });
}

// Pattern and flags are replaced together, so compiling 'b' without flags drops the earlier g,
// while lastIndex keeps its 2. A failed compile does not fall back to the old pattern: r.test('a')
// gives false afterwards.
TEST(RegExpClass, Compile)
{
    expect_cases({
        {"var r = /a/; r.compile('B', 'ig') + ':' + r + ':' + r.test('b')", "true:/B/gi:true"},
        {"var r = /a/g; r.compile('b'); r.toString()", "/b/"},
        {"var r = /a/; r.compile()", "false"},
        {"var r = /a/; r.compile('(') + ':' + r.test('a')", "false:false"},
        {"var r = /a/; r.lastIndex = 2; r.compile('b'); r.lastIndex", "2"},
    });
}

// In the long replacement row, for the b in 'abc', $$ gives $, $` gives a and $' gives c. $+ and
// $9 are empty because the pattern has no groups, and $x and the final $ stay as written. With g,
// match gives an empty object instead of null when nothing is found.
TEST(RegExpClass, StringPatternMethods)
{
    expect_cases({
        {"var m = 'a1b22c'.match(/[0-9]+/g); m.length + ':' + m", "2:1,22"},
        {"var m = 'abc'.match(/x/g); typeof m + m.length", "object0"},
        {"'abc'.match(/x/) == null", "true"},
        {"'abc'.match(/(b)(c)/).join('|')", "bc|b|c"},
        {"var m = 'ab'.match(/x*/g); m.length", "3"},
        {"'banana'.replace(/a/g, '[$&]')", "b[a]n[a]n[a]"},
        {"'abc'.replace(/$/, 'X')", "abc"},
        {"'aaa'.replace(/^a/g, 'b')", "baa"},
        {"'ab\\nab'.replace(/^a/gm, 'x')", "xb\\u000Axb"},
        {"'john smith'.replace(/(\\w+) (\\w+)/, '$2, $1')", "smith, john"},
        {"'abc'.replace(/b/, \"$$-$`-$'-$+-$9-$x-$\")", "a$-a-c---$x-$c"},
        {"'abc'.replace(/(b)/, '$+')", "abc"},
        {"'abc'.replace(/b/, 5)", ""},
        {"'xaxa'.search(/a/)", "1"},
        {"'xx'.search(/a/)", "-1"},
        {"var r = /a/g; 'xaxa'.search(r) + ',' + r.lastIndex", "1,2"},
        {"var p = 'abc'.split(/x*/); p.length + ':' + p.join('|')", "5:|a|b|c|"},
        {"'a1b2c'.split(/[0-9]/).join('|')", "a|b|c"},
        {"'a1b2c'.split(/[0-9]/, 2).join('|')", "a|b"},
        {"'a1b2c'.split(/([0-9])/).length", "3"},
        {"'\\u00c9t\\u00c9'.replace(/\\u00e9/gi, 'e')", "ete"},
        {"'\\u0100'.match(/[\\u00ff-\\u0101]/).length", "1"},
    });
}

TEST(RegExpClass, GlobalReplaceIsLinear)
{
    ScriptRunner runner;
    // Processor time, so a busy machine does not fail the test.
    std::clock_t begin = std::clock();
    // Doubling 'ab' stops at 1048576 units, half of them a. Each of the 524288 matches grows by
    // one unit, which makes 1572864.
    EXPECT_EQ(runner.run("var s = 'ab'; while (s.length < 1048576) s += s;"
                         "var t = s.replace(/a/g, 'xy'); t.length"),
              "1572864");
    double seconds = double(std::clock() - begin) / CLOCKS_PER_SEC;
    EXPECT_LT(seconds, 20.0);
    // Puts the time into the test report, so it can be compared between runs that pass.
    RecordProperty("global_replace_1mb_seconds", std::to_string(seconds));
}

}  // namespace
