// Object, Function, Boolean, Number and the global functions, run as scripts.
#include <gtest/gtest.h>

#include "engine/corelib/tests/script_runner.h"

namespace {

// Runs scripts against the basic classes and global functions and compares the text of the last
// expression with an expected one. Where a result's type matters, a script adds typeof, because 5
// and '5' would print alike. The final test uses a ScriptRunner directly, since it checks the
// captured trace lines instead of a result.
TEST(NumberClass, TextRadixIntegerPartAndConstants)
{
    // Radix 16 prints the 64-bit two's complement pattern, so -1 becomes sixteen f digits, while
    // radix 10 keeps the sign. An unusable radix such as 99 falls back to decimal. Fractions print
    // with six significant digits. MIN_VALUE is the smallest normal double, and assigning to a
    // constant has no effect.
    expect_cases({
        {"(255).toString(16)", "ff"},
        {"(-1).toString(16)", "ffffffffffffffff"},
        {"(-5).toString()", "-5"},
        {"(-5).toString(10)", "-5"},
        {"(5).toString(2)", "101"},
        {"(35).toString(36)", "z"},
        {"(35).toString(99)", "35"},
        {"(0.1).toString()", "0.1"},
        {"(1/3).toString()", "0.333333"},
        {"var x = 1e300 * 1e300; x.toString()", "inf"},
        {"(2.7).toInteger() + ',' + typeof (2.7).toInteger()", "2,number"},
        {"(-2.7).toInteger()", "-2"},
        {"NaN.toInteger()", "NaN"},
        {"Number.MIN_VALUE", "2.22507e-308"},
        {"Number.MIN_VALUE == 2.2250738585072014e-308", "true"},
        {"Number.MAX_VALUE == 1.7976931348623157e308", "true"},
        {"(5).MAX_VALUE == Number.MAX_VALUE", "true"},
        {"Number.MAX_VALUE = 1; Number.MAX_VALUE > 1", "true"},
        {"Number.POSITIVE_INFINITY > 0 && Number.NEGATIVE_INFINITY < 0", "true"},
        {"isNaN(Number.NaN)", "true"},
        {"(42).format('%04d')", "0042"},
        {"(1.5).format('%.2f')", "1.50"},
        {"(42).format('%s')", "%s"},
        {"(42).format(7)", "42"},
        {"NaN.format('%d')", "NaN"},
        {"Number() + ',' + Number('12') + ',' + new Number('2.5')", "0,12,2.5"},
        {"typeof new Number(3)", "number"},
        {"Number.toString()", "[type Function]"},
        {"Number.valueOf() == Number", "true"},
    });
}

TEST(BooleanClass, ConversionsAndText)
{
    // `new Boolean(1)` gives a plain boolean, not a wrapper object, so typeof reports "boolean".
    expect_cases({
        {"Boolean()", "false"},
        {"Boolean('x') + ',' + Boolean('') + ',' + Boolean(0) + ',' + Boolean(2)", "true,false,false,true"},
        {"typeof new Boolean(1)", "boolean"},
        {"true.toString() + false.toString()", "truefalse"},
        {"Boolean.toString()", "[type Function]"},
        {"true.valueOf()", "true"},
    });
}

TEST(ObjectClass, ConstructorAndMembers)
{
    // An object argument is returned as it is, and a number passes through, so Object(5) + 1 is 6.
    // A lone undefined or null gives a new object, but undefined followed by a second argument is
    // a runtime error.
    expect_cases({
        {"var o = {a: 1}; new Object(o) == o", "true"},
        {"var o = Object(undefined); o.x = 1; o.x", "1"},
        {"typeof Object()", "object"},
        {"typeof new Object(null)", "object"},
        {"new Object().toString()", "[object Object]"},
        {"Object.toString()", "[type Function]"},
        {"Object.toSource()", "new Object()"},
        {"typeof new Object().toSource()", "undefined"},
        {"var o = {}; o.valueOf() == o", "true"},
        {"Object(5) + 1", "6"},
        {"Object(undefined, 1)", "runtime: Runtime error: Can't convert to object"},
    });
}

TEST(FunctionClass, NewFunctionCompilesItsText)
{
    // The last argument is the body and those before it name the parameters. A name that is no
    // identifier, such as 1, does not prevent the call, but a body that does not compile gives
    // null instead of an error.
    expect_cases({
        {"var f = new Function('a', 'b', 'return a+b'); f(2, 3)", "5"},
        {"var f = new Function(1, 'return 2'); f()", "2"},
        {"var f = new Function('return 1;'); typeof f", "function"},
        {"new Function('a', 'return (') == null", "true"},
        {"function g() {} g.toString()", "[object Function]"},
        {"Function.toString()", "[object Function]"},
        {"function g() {} g.valueOf() == g", "true"},
        {"var f = new Function('x', 'return x*2'); var h = new Function('return 7'); f(h())", "14"},
    });
}

TEST(GlobalFunctions, ParseEscapeAndTests)
{
    // A leading 0 selects octal unless a radix is given, so '012' is 1 * 8 + 2 = 10, or 12 with
    // radix 10. In base 36 'zz' is 35 * 36 + 35 = 1295. One past the largest 64-bit integer
    // becomes a double. unescape copies incomplete sequences such as '%4g' unchanged, and a NUL
    // survives the round trip.
    expect_cases({
        {"parseInt('  -0x1F')", "-31"},
        {"parseInt('0x')", "NaN"},
        {"parseInt('012')", "10"},
        {"parseInt('012', 10)", "12"},
        {"parseInt('- 5')", "-5"},
        {"parseInt('9223372036854775807')", "9223372036854775807"},
        {"typeof parseInt('9223372036854775808') + (parseInt('9223372036854775808') > 9e18)", "numbertrue"},
        {"parseInt('zz', 36)", "1295"},
        {"parseInt('zz')", "NaN"},
        {"parseInt()", "NaN"},
        {"parseFloat('2.5x')", "2.5"},
        {"parseFloat('3')", "3"},
        {"parseFloat()", "NaN"},
        {"escape('a b')", "a%20b"},
        {"escape(unescape('%u263A'))", "%u263A"},
        {"escape('@*_+-./\\u00e9')", "@*_+-./%E9"},
        {"escape()", ""},
        {"unescape('%u263A%41%')", "\\u263AA%"},
        {"unescape('%4g%u12')", "%4g%u12"},
        {"typeof unescape()", "undefined"},
        {"unescape(escape('a' + String.fromCharCode(0) + 'b')).length", "3"},
        {"isNaN('abc')", "true"},
        {"isNaN('12')", "false"},
        {"isFinite('1e999')", "false"},
        {"isFinite(5)", "true"},
        {"isFinite(NaN)", "false"},
        {"typeof isNaN()", "undefined"},
        {"typeof parseInt", "object"},
        {"NaN == NaN", "false"},
        {"Infinity > 1e308", "true"},
    });
}

TEST(GlobalFunctions, TraceWritesOneLineThroughTheSink)
{
    ScriptRunner runner;
    runner.run("trace('a', 1, true, null); trace();");
    // Arguments are joined with no separator, and a call without any still writes an empty line,
    // so two calls give exactly two entries.
    ASSERT_EQ(runner.trace.size(), 2u);
    EXPECT_EQ(runner.trace[0], "a1truenull");
    EXPECT_EQ(runner.trace[1], "");
}

}  // namespace
