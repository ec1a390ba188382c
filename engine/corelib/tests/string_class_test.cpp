// The String class, run as scripts.
#include <gtest/gtest.h>

#include "engine/corelib/tests/script_runner.h"

namespace {

// Character codes are converted to whole numbers and cut to 16 bits: 67.9 gives C, 0x10041 keeps
// 0x41 and gives A, and 'z' and null both give a zero unit. A string made with new still has
// typeof string but accepts properties of its own, and storing to length has no effect.
TEST(StringClass, ConstructionLengthAndConversions)
{
    expect_cases({
        {"String() + '|' + String(12) + '|' + String(null)", "|12|null"},
        {"var s = new String('ab'); typeof s + s.length", "string2"},
        {"var s = new String('ab'); s.x = 3; s.x", "3"},
        {"var s = 'abc'; s.length = 1; s.length", "3"},
        {"'abc'.toString() + 'abc'.valueOf()", "abcabc"},
        {"String.toString()", "[Object String]"},
        {"String.valueOf() == String", "true"},
        {"String.fromCharCode(65, '66', 67.9)", "ABC"},
        {"'x'.fromCharCode(0x10041)", "A"},
        {"String.fromCharCode('z', null)", "\\u0000\\u0000"},
    });
}

// The position arguments are strict about type and range. charAt(1.0) and charAt(-1) give an empty
// string, and charCodeAt('1') gives NaN, although charCodeAt() without an argument reads unit 0.
// indexOf finds an empty string up to and including the end, so 3 is found in 'abc' and 4 is not.
// lastIndexOf('b', 3) walks back from 3 and stops at 1, while a start of 99 still finds the last
// b.
TEST(StringClass, CharactersAndSearching)
{
    expect_cases({
        {"'abc'.charAt(1)", "b"},
        {"'abc'.charAt(1.0) + '|' + 'abc'.charAt(-1) + '|' + 'abc'.charAt()", "||"},
        {"'abc'.charCodeAt()", "97"},
        {"'abc'.charCodeAt(2)", "99"},
        {"'abc'.charCodeAt(3)", "NaN"},
        {"'abc'.charCodeAt('1')", "NaN"},
        {"'abcabc'.indexOf('c')", "2"},
        {"'abcabc'.indexOf('c', 3)", "5"},
        {"'abc'.indexOf('c', -1)", "-1"},
        {"'abc'.indexOf()", "-1"},
        {"'abc'.indexOf('', 2) + ',' + 'abc'.indexOf('', 3) + ',' + 'abc'.indexOf('', 4)", "2,3,-1"},
        {"'abcabc'.lastIndexOf('b')", "4"},
        {"'abcabc'.lastIndexOf('b', 3)", "1"},
        {"'abcabc'.lastIndexOf('b', 99)", "4"},
        {"'ab'.lastIndexOf('abc')", "-1"},
        {"'abc'.lastIndexOf('a', -1)", "-1"},
        {"'abc'.search('c') + ',' + 'abc'.search('x') + ',' + 'abc'.search(5) + ',' + 'abc'.search()", "2,-1,-1,-1"},
    });
}

// Unlike in standard JavaScript, substring does not swap reversed bounds, so (3, 1) is empty. It
// raises a negative start to 0, whereas slice and substr count negative positions from the end:
// slice(1, -1) on six units takes 1 up to 5, which is bcde. A string given as a position yields an
// empty result, and a count too large for 32 bits is cut to what is left.
TEST(StringClass, Substrings)
{
    expect_cases({
        {"'abcdef'.substring(3, 1)", ""},
        {"'abcdef'.substring(1, 3)", "bc"},
        {"'abcdef'.substring(-2, 2)", "ab"},
        {"'abcdef'.substring(2, -1)", ""},
        {"'abcdef'.substring(4)", "ef"},
        {"'abcdef'.substring(2, 99)", "cdef"},
        {"'abcdef'.substring('1')", ""},
        {"'abcdef'.slice(-3)", "def"},
        {"'abcdef'.slice(1, -1)", "bcde"},
        {"'abcdef'.slice(4, 2)", ""},
        {"'abcdef'.slice(1, 'x')", ""},
        {"'abcdef'.slice(-99, 99)", "abcdef"},
        {"'abcdef'.substr(2, 2)", "cd"},
        {"'abcdef'.substr(-2)", "ef"},
        {"'abcdef'.substr(1, -1)", ""},
        {"'abcdef'.substr(9)", ""},
        {"'abcdef'.substr(4, 9000000000)", "ef"},
    });
}

// A negative split limit means no limit, while 0 gives no pieces. A numeric separator is not
// converted, so 'a1b'.split(1) stays whole. In replace, a true third argument replaces all
// occurrences, and with a string pattern both '$&' and '$1' are ordinary text. A pattern or
// replacement that is a number gives an empty result.
TEST(StringClass, SplitReplaceConcatAndMatch)
{
    expect_cases({
        {"var p = 'a,b,,c'.split(','); p.length + ':' + p.join('|')", "4:a|b||c"},
        {"var p = 'a,'.split(','); p.length + ':' + p.join('|')", "2:a|"},
        {"var p = 'a,b,c'.split(',', 2); p.length + ':' + p.join('|')", "2:a|b"},
        {"'a,b'.split(',', 0).length", "0"},
        {"'a,b'.split(',', -1).length", "2"},
        {"var p = 'abc'.split(''); p.length + ':' + p.join('|')", "3:a|b|c"},
        {"'abc'.split('', 2).join('|')", "a|b"},
        {"var p = 'abc'.split(); p.length + ':' + p[0]", "1:abc"},
        {"'a1b'.split(1).length", "1"},
        {"'aaa'.replace('aa', 'b', true)", "ba"},
        {"'abab'.replace('b', 'x')", "axab"},
        {"'abab'.replace('b', 'x', 1)", "axax"},
        {"'abab'.replace('b', 5)", ""},
        {"'abab'.replace(5, 'x')", ""},
        {"''.replace('a', 'b')", ""},
        {"'a$&b'.replace('$&', '$1')", "a$1b"},
        {"'ab'.concat(1, null, true)", "ab1nulltrue"},
        {"var m = 'abc'.match('b'); typeof m + m.length", "object0"},
        {"'ABC\\u00c9'.toLowerCase()", "abc\\u00E9"},
        {"'abc\\u00e9\\u0101'.toUpperCase()", "ABC\\u00C9\\u0100"},
    });
}

TEST(StringClass, NulUnitsAreOrdinaryUnits)
{
    // The zero unit is made by the script itself, because the runner passes its source on as a C
    // string, which would end at a zero byte. The text s is 3 units long, so bold() gives 3 + 3 +
    // 4 = 10 with its two tags.
    const std::string s = "var s = 'a' + String.fromCharCode(0) + 'b'; ";
    const ScriptCase cases[] = {
        {"s.length", "3"},
        {"s.bold().length", "10"},
        {"s.replace('b', 'c')", "a\\u0000c"},
        {"s.search('b')", "2"},
        {"s.indexOf('b') + s.lastIndexOf('b')", "4"},
        {"s.toUpperCase()", "A\\u0000B"},
        {"s.split(String.fromCharCode(0)).join('|')", "a|b"},
        {"s.substring(1).length + s.slice(1).length + s.substr(1).length", "6"},
        {"'x'.link(s)", "<A HREF=\"a\\u0000b\">x</A>"},
        {"escape(s)", "a%00b"},
    };
    // The shared prefix is joined on here, since expect_cases would run the sources as they stand.
    for (const ScriptCase& c : cases) {
        ScriptRunner runner;
        EXPECT_EQ(runner.run(s + c.source), c.expected) << c.source;
    }
}

// An argument's toString that stores into the receiver (which moves its
// text) is seen before the receiver's text is read.
TEST(StringClass, ArgumentConversionsMayChangeTheReceiver)
{
    // Storing at index 6 extends the 3-unit text to 'abc   z', with spaces at 3 to 5. Searching
    // for the z must therefore give 6; a search that had read the receiver before converting the
    // argument would look at 'abc' and give -1.
    const std::string s = "var s = 'abc' + ''; var o = new Object();"
                          "o.toString = function() { s[6] = 'z'; return 'z'; }; ";
    const ScriptCase cases[] = {
        {"s.indexOf(o)", "6"},
        {"s.lastIndexOf(o)", "6"},
        {"s.link(o)", "<A HREF=\"z\">abc   z</A>"},
    };
    for (const ScriptCase& c : cases) {
        // Each case changes s, so it needs an interpreter in which the prefix has just run.
        ScriptRunner runner;
        EXPECT_EQ(runner.run(s + c.source), c.expected) << c.source;
    }
}

// Arguments are converted to text and put in quotes, so fontSize(3) gives SIZE="3", and link()
// without one leaves HREF empty. The last row wraps a long text: 5000 units and 7 for the two bold
// tags make 5007.
TEST(StringClass, HtmlWrappers)
{
    expect_cases({
        {"'x'.anchor('n')", "<A NAME=\"n\">x</A>"},
        {"'x'.big() + 'x'.blink() + 'x'.bold() + 'x'.fixed()", "<BIG>x</BIG><BLINK>x</BLINK><B>x</B><TT>x</TT>"},
        {"'x'.fontColor('red') + 'x'.fontSize(3)", "<FONT COLOR=\"red\">x</FONT><FONT SIZE=\"3\">x</FONT>"},
        {"'x'.italics() + 'x'.link() + 'x'.small()", "<I>x</I><A HREF=\"\">x</A><SMALL>x</SMALL>"},
        {"'x'.strike() + 'x'.sub() + 'x'.sup()", "<STRIKE>x</STRIKE><SUB>x</SUB><SUP>x</SUP>"},
        {"var s = ''; for (var i = 0; i < 5000; i++) s += 'a'; s.bold().length", "5007"},
    });
}

}  // namespace
