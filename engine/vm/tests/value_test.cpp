/*
 * Pins how script values convert, compare and compute at the edges of their ranges, mostly through
 * tables of inputs and expected results. Each test runs on the fresh context that the fixture
 * builds, makes script strings with str, and lets an engine function write its answer into an out
 * cell. The payload is a union, so a check that reads u.i or u.d alone also leans on the result
 * having that kind. Conversions expected to raise run inside protect, which answers 0 and leaves
 * the text in vm->message for the next check.
 */
#include <cmath>

#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "engine/vm/operators.h"
#include "engine/vm/tests/vm_fixture.h"

using ValueTest = VmTest;

TEST_F(ValueTest, StringToNumberTable) {
    // The expected tag picks the column that counts: i for integers, d for doubles, neither for
    // NaN. Text that fits 64 bits stays an integer, while 9223372036854775808 is one above
    // INT64_MAX and becomes a double. A leading 0 means octal, so 010 gives 8, and d works as an
    // exponent letter, so 1d2 gives 100.
    struct { const char* text; int tag; int64_t i; double d; } cases[] = {
        {"12abc", TagInteger, 12, 0}, {"abc", TagNaN, 0, 0},   {"", TagInteger, 0, 0},
        {"1e3", TagDouble, 0, 1000},  {"0x10", TagInteger, 16, 0}, {"010", TagInteger, 8, 0},
        {"9223372036854775808", TagDouble, 0, 9223372036854775808.0},
        {" 0x1F", TagInteger, 31, 0}, {"2.5", TagDouble, 0, 2.5}, {"-.5", TagDouble, 0, -0.5},
        {"1d2", TagDouble, 0, 100},   {"Infinity", TagNaN, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptValue n;
        value_to_number(vm, str(c.text), &n);
        // Streaming the source text names the failing row, since every row fails on the same line.
        EXPECT_EQ(n.tag, c.tag) << c.text;
        if (c.tag == TagInteger) {
            EXPECT_EQ(n.u.i, c.i) << c.text;
        } else if (c.tag == TagDouble) {
            EXPECT_EQ(n.u.d, c.d) << c.text;
        }
    }
}

TEST_F(ValueTest, ToStringOfEveryKind) {
    ScriptValue out;
    struct { ScriptValue v; const char* text; } cases[] = {
        {value_undefined(), "undefined"}, {value_null(), "null"},        {value_bool(true), "true"},
        {value_int(-42), "-42"},          {value_double(0.1), "0.1"},    {value_nan(), "NaN"},
        {value_double(1e21), "1e+21"},    {value_atom(vm->atom_to_string), "toString"},
    };
    for (const auto& c : cases) {
        value_to_string(vm, c.v, &out);
        EXPECT_EQ(text_of(out), c.text);
    }
    ScriptValue object = value_object(object_new_with_proto(vm, vm->type_classes[TagObject]->prototype));
    value_to_string(vm, object, &out);
    EXPECT_EQ(text_of(out), "[object Object]");
    ScriptValue array;
    // Index 1 is never stored, so the join has to render the gap as empty text between two commas.
    array_new(&array, vm, 3);
    array_add_element(vm, array, value_int(1), 0);
    array_add_element(vm, array, str("x"), 2);
    value_to_string(vm, array, &out);
    EXPECT_EQ(text_of(out), "1,,x");
}

TEST_F(ValueTest, IntegerConversionsHaveNoUndefinedBehaviour) {
    // Infinity gives 0 here but INT64_MIN through value_as_int64 below, so the two functions are
    // not interchangeable.
    EXPECT_EQ(value_to_int64(vm, value_double(HUGE_VAL)), 0);
    EXPECT_EQ(value_to_int64(vm, value_double(-2.9)), -2);
    EXPECT_EQ(value_to_int64(vm, value_double(1e300)), INT64_MIN);
    // Only the low 32 bits survive: 0x1FFFFFFFF keeps 0xFFFFFFFF, which is -1 as a signed number.
    EXPECT_EQ(value_to_int32(vm, value_int(0x1FFFFFFFFll)), -1);
    EXPECT_EQ(value_to_int64(vm, value_nan()), 0);
    EXPECT_EQ(value_as_int64(vm, value_double(HUGE_VAL)), INT64_MIN);
    EXPECT_EQ(value_as_int64(vm, str("0x20")), 32);
    EXPECT_EQ(value_as_int64(vm, value_nan()), 0);
}

TEST_F(ValueTest, BooleanAndTypeof) {
    EXPECT_FALSE(value_to_boolean(vm, str("")));
    // Truth of a string depends on its length and not on its numeric value, so "0" is true
    // although it converts to 0.
    EXPECT_TRUE(value_to_boolean(vm, str("0")));
    EXPECT_FALSE(value_to_boolean(vm, value_nan()));
    EXPECT_FALSE(value_to_boolean(vm, value_atom(1)));
    EXPECT_FALSE(value_to_boolean(vm, value_double(0.0)));
    struct { ScriptValue v; const char* text; } cases[] = {
        {value_null(), "object"},   {value_atom(1), ""},        {value_nan(), "number"},
        {value_int(1), "number"},   {value_bool(false), "boolean"}, {value_undefined(), "undefined"},
        {vm_global(vm, "Object"), "object"},
    };
    for (const auto& c : cases) {
        ScriptValue out;
        value_typeof(vm, c.v, &out);
        EXPECT_EQ(text_of(out), c.text);
    }
}

TEST_F(ValueTest, ArithmeticEdges) {
    ScriptValue out;
    // Integer overflow wraps in two's complement instead of turning into a double: INT64_MAX + 1
    // gives INT64_MIN.
    value_add(vm, value_int(INT64_MAX), value_int(1), &out);
    EXPECT_EQ(out.u.i, INT64_MIN);
    value_neg(vm, value_int(INT64_MIN), &out);
    EXPECT_EQ(out.u.i, INT64_MIN);
    // Division answers a double even when both operands are integers and the quotient is exact.
    value_div(vm, value_int(4), value_int(2), &out);
    EXPECT_EQ(out.tag, TagDouble);
    EXPECT_EQ(out.u.d, 2.0);
    // The quotient 2^63 does not fit int64_t, and a native integer division would be undefined
    // here; done in doubles it is exact.
    value_div(vm, value_int(INT64_MIN), value_int(-1), &out);
    EXPECT_EQ(out.u.d, 9223372036854775808.0);
    value_div(vm, value_int(0), value_int(0), &out);
    EXPECT_EQ(out.tag, TagNaN);
    value_div(vm, value_double(-HUGE_VAL), value_int(0), &out);
    EXPECT_EQ(out.u.d, -HUGE_VAL);
    // The remainder takes the sign of the dividend, so 7 mod -2 is 1 and -7 mod 2 is -1. The last
    // row would overflow in a native 64-bit division and has to answer 0.
    struct { int64_t a, b, r; } mods[] = {{7, -2, 1}, {-7, 2, -1}, {INT64_MIN, -1, 0}};
    for (const auto& m : mods) {
        value_mod(vm, value_int(m.a), value_int(m.b), &out);
        EXPECT_EQ(out.u.i, m.r);
    }
    value_mod(vm, value_int(5), value_int(0), &out);
    EXPECT_EQ(out.tag, TagNaN);
    value_mod(vm, value_double(1e10), value_int(3), &out);
    EXPECT_EQ(out.u.d, 1.0);
    value_mod(vm, value_int(5), value_double(HUGE_VAL), &out);
    EXPECT_EQ(out.u.i, 5);
    value_mul(vm, value_double(HUGE_VAL), value_int(0), &out);
    EXPECT_EQ(out.tag, TagNaN);
    // The true product is 2^64 - 2, whose low 64 bits read as -2.
    value_mul(vm, value_int(INT64_MAX), value_int(2), &out);
    EXPECT_EQ(out.u.i, -2);
    // A string operand makes addition concatenate, whereas subtraction converts both sides to
    // numbers: "10" - true is 10 - 1.
    value_add(vm, str("a"), value_int(1), &out);
    EXPECT_EQ(text_of(out), "a1");
    value_sub(vm, str("10"), value_bool(true), &out);
    EXPECT_EQ(out.u.i, 9);
}

TEST_F(ValueTest, Shifts) {
    // Here op 0 is value_shl, 1 is value_shr and 2 is value_ushr. Counts of 64 or more are not
    // reduced modulo 64: 1 shifted left by 64 gives 0, and -8 shifted right by 70 leaves only sign
    // bits, -1. They do wrap at 256, so a count of 257 acts as 1 and turns 5 into 10.
    struct { int64_t a, b; int op; int64_t r; } cases[] = {
        {1, 64, 0, 0}, {-8, 70, 1, -1}, {-1, 0, 2, -1}, {-1, 60, 2, 15}, {5, 256, 0, 5}, {5, 257, 0, 10},
        {-16, 2, 1, -4}, {1, 63, 0, INT64_MIN},
    };
    for (const auto& c : cases) {
        ScriptValue out;
        if (c.op == 0) value_shl(vm, value_int(c.a), value_int(c.b), &out);
        else if (c.op == 1) value_shr(vm, value_int(c.a), value_int(c.b), &out);
        else value_ushr(vm, value_int(c.a), value_int(c.b), &out);
        EXPECT_EQ(out.u.i, c.r) << c.a << " op" << c.op << " " << c.b;
    }
    ScriptValue out;
    // Both operands become integers first: 1.9 truncates to 1 and "3" gives 3, so the result is 1
    // shifted by 3, or 8.
    value_shl(vm, value_double(1.9), str("3"), &out);
    EXPECT_EQ(out.u.i, 8);
}

TEST_F(ValueTest, ComparisonsAndEquality) {
    EXPECT_FALSE(value_relational(vm, RelLess, value_nan(), value_int(1)));
    // With NaN every ordering is false, so greater-or-equal cannot be computed as the negation of
    // less.
    EXPECT_FALSE(value_relational(vm, RelGreaterEqual, value_nan(), value_int(1)));
    EXPECT_FALSE(value_relational(vm, RelGreater, value_int(1), value_nan()));
    EXPECT_TRUE(value_relational(vm, RelLess, str("ab"), str("abc")));
    EXPECT_TRUE(value_relational(vm, RelLess, str("B"), str("a")));
    // Converting the integer to double would round it up to 2^63 and make both sides equal; the
    // expected answer needs an exact comparison.
    EXPECT_TRUE(value_relational(vm, RelLess, value_int(INT64_MAX - 1), value_double(9223372036854775808.0)));
    EXPECT_FALSE(value_relational(vm, RelLess, value_int(INT64_MAX), value_double(9223372036854774784.0)));
    EXPECT_TRUE(value_relational(vm, RelLess, value_int(2), value_double(2.5)));
    // One numeric operand makes the comparison numeric; as text, "2" would sort after "10".
    EXPECT_TRUE(value_relational(vm, RelLessEqual, str("2"), value_int(10)));
    EXPECT_FALSE(value_loose_equal(vm, value_nan(), value_nan()));
    EXPECT_TRUE(value_strict_equal(value_int(1), value_double(1.0)));
    EXPECT_TRUE(value_loose_equal(vm, value_int(1), str("1")));
    EXPECT_TRUE(value_loose_equal(vm, str("1"), value_bool(true)));
    EXPECT_FALSE(value_loose_equal(vm, value_null(), value_int(0)));
    EXPECT_TRUE(value_loose_equal(vm, value_undefined(), value_null()));
    EXPECT_FALSE(value_strict_equal(value_undefined(), value_null()));
    // Two equal atoms are loosely equal but not strictly equal.
    EXPECT_FALSE(value_strict_equal(value_atom(3), value_atom(3)));
    EXPECT_TRUE(value_loose_equal(vm, value_atom(3), value_atom(3)));
    ScriptValue a, b;
    array_new(&a, vm, 0);
    array_new(&b, vm, 0);
    // Arrays compare by identity, so two separate empty arrays differ while one array equals
    // itself.
    EXPECT_FALSE(value_loose_equal(vm, a, b));
    EXPECT_FALSE(value_strict_equal(a, b));
    EXPECT_TRUE(value_loose_equal(vm, a, a));
    EXPECT_TRUE(value_strict_equal(a, a));
    EXPECT_FALSE(value_loose_equal(vm, a, str("")));
    // An object against a number goes through valueOf of the Object class
    // (the object itself) and then its string form.
    ScriptValue object = value_object(object_new_with_proto(vm, vm->type_classes[TagObject]->prototype));
    EXPECT_TRUE(value_loose_equal(vm, object, str("[object Object]")));
}

TEST_F(ValueTest, ConversionFailuresRaise) {
    ScriptValue out;
    ClassDescriptor* bare = class_define(vm);
    ScriptValue host;
    class_bind(vm, &host, bare, nullptr);
    // A raise leaves the lambda before protect's own return of 1, so 0 means the conversion
    // raised.
    EXPECT_EQ(protect([&] { value_sub(vm, host, value_int(1), &out); }), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Can't convert to primitive type");
    EXPECT_EQ(protect([&] { value_to_object(vm, value_undefined(), &out); }), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Can't convert to object");
    EXPECT_EQ(protect([&] { value_to_object(vm, str("s"), &out); }), 1);
    // text_of answers a marker text for any other tag, so this also proves that the string was not
    // wrapped in an object.
    EXPECT_EQ(text_of(out), "s");
}

TEST_F(ValueTest, AnsiRoundTrip) {
    const char bytes[] = "caf\xe9 \x80";
    ScriptValue s;
    string_from_ansi(vm, &s, bytes, sizeof bytes - 1);
    // Each of the six bytes, including the two above 0x7F, must become exactly one UTF-16 unit.
    ASSERT_EQ(s.u.s->length, 6u);
    char* back = string_to_ansi(vm, s);
    EXPECT_STREQ(back, bytes);
    vm_free(back);
    char16_t* wide = string_to_wide(s, vm);
    // A string record carries no terminator, so the wide copy has to add one after the six units.
    EXPECT_EQ(wide[6], 0);
    vm_free(wide);
}

// Interning can move the global cells; a global set by name right at the
// growth point must land in the new block.
TEST_F(ValueTest, GlobalByNameAcrossGrowth) {
    while (vm->atom_count < vm->global_capacity) atom_intern(vm, ("filler" + std::to_string(vm->atom_count)).c_str());
    // The loop ends with both counts equal, so interning this new name forces the growth.
    vm_global(vm, "at_growth") = value_int(7);
    EXPECT_GT(vm->global_capacity, vm->atom_count);
    EXPECT_EQ(vm_global(vm, "at_growth").u.i, 7);
}
