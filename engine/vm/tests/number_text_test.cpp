/*
 * Table-driven checks of the number readers and the number formatters. The readers are given
 * UTF-16 text, and the table and grammar tests compare both the value and the number of characters
 * used, so a prefix such as 12 in 12abc counts as a successful read. The formatters go the other
 * way, from a value into a buffer of kNumberTextMax characters supplied by the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/vm/number_text.h"

// Widens each byte to one UTF-16 unit, so the texts must be ASCII for characters and offsets to
// match.
static std::u16string u16(const char* s) { return std::u16string(s, s + strlen(s)); }

// One row of the integer table. end is the offset of the first unread character: two spaces, sign,
// prefix and two digits make 7 for "  -0x1F", while text without digits gives 0.
struct IntegerCase {
    const char* text;
    int base;
    int result;
    int64_t integer;
    double dbl;
    size_t end;
};

TEST(IntegerParser, Table) {
    // Base 0 lets the text choose: 012 is octal 10 there, but 12 with base 10. Base 1 admits only
    // the digit 0, so 0012 stops after two characters. Base -1 acts as 4294967295, which makes Zz
    // 35 * 4294967295 + 35.
    const IntegerCase cases[] = {
        {"  -0x1F", 0, ParseInteger, -31, -31, 7},
        {"0x", 0, ParseNoDigits, 0, 0, 0},
        {"012", 0, ParseInteger, 10, 10, 3},
        {"012", 10, ParseInteger, 12, 12, 3},
        {"- 5", 0, ParseInteger, -5, -5, 3},
        {"9223372036854775807", 0, ParseInteger, INT64_MAX, 9223372036854775807.0, 19},
        {"9223372036854775808", 0, ParseDouble, 0, 9223372036854775808.0, 19},
        {"18446744073709551620", 10, ParseDouble, 0, 18446744073709551620.0, 20},
        {"0x10000000000000000", 0, ParseDouble, 0, 18446744073709551616.0, 19},
        {"zz", 36, ParseInteger, 1295, 1295, 2},
        {"zz", 0, ParseNoDigits, 0, 0, 0},
        {"12abc", 0, ParseInteger, 12, 12, 2},
        {"0012", 1, ParseInteger, 0, 0, 2},
        {"Zz", -1, ParseInteger, 35 * 4294967295.0 + 35 < 9.2e18 ? (int64_t)(35ull * 4294967295ull + 35) : 0,
         35.0 * 4294967295.0 + 35, 2},
    };
    for (const auto& c : cases) {
        std::u16string text = u16(c.text);
        const char16_t* end = nullptr;
        double d = -1;
        int64_t i = -1;
        int r = string_parse_integer(nullptr, text.c_str(), &end, c.base, &d, &i);
        EXPECT_EQ(r, c.result) << c.text;
        // The integer is compared for ParseInteger alone; the double is filled for every outcome
        // in the table, with 0 when there are no digits.
        if (r == ParseInteger) {
            EXPECT_EQ(i, c.integer) << c.text;
        }
        EXPECT_EQ(d, c.dbl) << c.text;
        EXPECT_EQ((size_t)(end - text.c_str()), c.end) << c.text;
    }
}

TEST(IntegerParser, PowerOfTwoBasesRoundHalfToEven) {
    // 2^53 + 1 is exactly halfway: rounds to even (2^53); 2^53 + 3 rounds up.
    struct { const char* text; double expected; } cases[] = {
        {"0x20000000000001", 9007199254740992.0},    // fits 63 bits: exact integer, double conversion
        {"0x200000000000010", 144115188075855872.0},
        {"0x80000000000000010", 147573952589676412928.0},  // 2^67 + 16: halfway below, even
        {"0x80000000000000030", 147573952589676412928.0 + 64.0},  // odd mantissa rounds up
        {"0x80000000000000011", 147573952589676412928.0 + 32.0},  // sticky bit rounds up
    };
    // 0x200000000000010 is 2^57 + 16. Doubles there are 32 apart, so this is a tie and goes to the
    // even neighbour, 2^57.
    for (const auto& c : cases) {
        std::u16string text = u16(c.text);
        double d = 0;
        string_parse_integer(nullptr, text.c_str(), nullptr, 0, &d, nullptr);
        EXPECT_EQ(d, c.expected) << c.text;
    }
}

TEST(FloatReader, Grammar) {
    struct { const char* text; double value; size_t consumed; } cases[] = {
        {"1e3", 1000, 3},        {"  -2.5E-1x", -0.25, 9}, {"1d2", 100, 3},   {"7D+1", 70, 4},
        {".5", 0.5, 2},          {"5.", 5, 2},             {"1e", 1, 1},      {"infinity", 0, 0},
        {"0x1p3", 0, 1},         {"abc", 0, 0},            {"1e400", HUGE_VAL, 5}, {"1e-400", 0, 6},
        {"", 0, 0},              {"-", 0, 0},
    };
    for (const auto& c : cases) {
        std::u16string text = u16(c.text);
        double d = -1;
        size_t n = number_read_double(text.data(), text.size(), &d);
        EXPECT_EQ(n, c.consumed) << c.text;
        // A count of 0 means no number was read, so d is not compared. 1e-400 still uses 6
        // characters and reads as 0.
        if (n) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
}

TEST(NumberFormat, SixSignificantDigits) {
    struct { double value; const char* text; } cases[] = {
        {0.0, "0"},           {-0.0, "-0"},          {3.5, "3.5"},           {1.0 / 3, "0.333333"},
        {100000, "100000"},   {1000000, "1e+06"},    {999999.5, "1e+06"},    {123456789, "1.23457e+08"},
        {0.0001, "0.0001"},   {0.00001, "1e-05"},    {1e100, "1e+100"},      {-2.5e-7, "-2.5e-07"},
        {HUGE_VAL, "inf"},    {-HUGE_VAL, "-inf"},   {2.0, "2"},             {1234567, "1.23457e+06"},
    };
    // The form is chosen after rounding to six digits: 999999.5 becomes 1e+06, while 100000 stays
    // plain.
    for (const auto& c : cases) {
        char buffer[kNumberTextMax];
        number_format_g(c.value, buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
    char buffer[kNumberTextMax];
    // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot come from a plain
    // signed negation.
    number_format_int(INT64_MIN, buffer);
    EXPECT_STREQ(buffer, "-9223372036854775808");
}
