/*
 * Checks number formatting, where a format text is applied to one 64-bit payload holding the bits
 * of an integer or a double. Conversions use up the payload from its low end, four or eight bytes
 * at a time, and one that finds too few bytes left is copied as literal text. The two helpers
 * differ only in how they make the payload, so a test can read the bits of one type with a
 * conversion for the other.
 */
#include "engine/corelib/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/corelib/tests/test_text.h"
#include "engine/vm/number_text.h"

namespace {

std::string format_integer(const char* fmt, int64_t value)
{
    std::u16string f = U(fmt);
    return A(number_format(f.data(), f.size(), number_payload_of_integer(value)));
}

std::string format_double(const char* fmt, double value)
{
    std::u16string f = U(fmt);
    return A(number_format(f.data(), f.size(), number_payload_of_double(value)));
}

TEST(NumberFormat, IntegerConversions)
{
    // Plain %d takes one 32-bit word, so -1 fills two of them, while %lld and %I64x take all 64
    // bits. A precision cancels zero padding, which is why %08.3d pads 007 with spaces, and a
    // precision of 0 prints the value 0 as nothing.
    struct Case { const char* fmt; int64_t value; const char* expected; } cases[] = {
        {"%04d", 42, "0042"},
        {"%d", -7, "-7"},
        {"%i|%-5d|%5d", 3, "3|0    |%5d"},  // one integer fills two words: the third conversion has nothing left
        {"%d %d", 0x0000000200000005LL, "5 2"},  // low word first
        {"%d %d", -1, "-1 -1"},
        {"%u", -1, "4294967295"},
        {"%x %X", 0x000000ab000000ffLL, "ff AB"},
        {"%o", 8, "10"},
        {"%#x %#o", 0x0000000800000000LL | 255, "0xff 010"},
        {"%+d % d", 0x0000000500000005LL, "+5  5"},
        {"[%-6d]", 12, "[12    ]"},
        {"%.3d", 7, "007"},
        {"%08.3d", 7, "     007"},
        {"%.0d", 0, ""},
        {"%lld", -5, "-5"},
        {"%I64x", -1, "ffffffffffffffff"},
        {"%ld", 9, "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, format_integer(c.fmt, c.value)) << c.fmt;
}

TEST(NumberFormat, FloatingConversions)
{
    // %g changes to exponent form below 1e-4 or when the exponent reaches the precision, 6 by
    // default: 100000 stays plain and 1000000 becomes 1e+06. Exact ties go to the even digit, so
    // 2.5 with %.0e gives 2e+00.
    struct Case { const char* fmt; double value; const char* expected; } cases[] = {
        {"%.2f", 1.5, "1.50"},
        {"%f", 0.1, "0.100000"},
        {"%e", 1.5, "1.500000e+00"},
        {"%E", 123456.0, "1.234560E+05"},
        {"%.0e", 2.5, "2e+00"},
        {"%#.0f", 3.0, "3."},
        {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-05"},
        {"%G", 1e20, "1E+20"},
        {"%g", 100000, "100000"},
        {"%g", 1000000, "1e+06"},
        {"%#g", 1.0, "1.00000"},
        {"%10.3f|", -2.5, "    -2.500|"},
        {"%-10.1e|", 2.5, "2.5e+00   |"},
        {"%010.2f", -1.25, "-000001.25"},
        {"%+.1f", 2.25, "+2.2"},  // exact binary value rounds to even
        {"%f", INFINITY, "inf"},
        {"%5.1F", 1.0, "%5.1F"},  // not one of the conversions we accept
        {"%G", -INFINITY, "-INF"},
        {"%f", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"%.20f", 0.1, "0.10000000000000000555"},
        {"%d", 1.0, "0"},  // the low word of the double's bits
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, format_double(c.fmt, c.value)) << c.fmt;
}

TEST(NumberFormat, AnythingElseIsLiteral)
{
    struct Case { const char* fmt; const char* expected; } cases[] = {
        {"100%%", "100%"},
        {"%s and %n and %p", "%s and %n and %p"},
        {"%c%", "%c%"},
        {"%*d", "%*d"},
        {"%", "%"},
        {"%d %f", "42 %f"},  // the double needs 8 bytes, only 4 are left
        {"%5", "%5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, format_integer(c.fmt, 42)) << c.fmt;
}

TEST(NumberFormat, IntegerBitsReadAsDouble)
{
    // The integer 0x3FF0000000000000 has the bits of the double 1.0.
    EXPECT_EQ("1.000", format_integer("%.3f", 0x3FF0000000000000LL));
    // Read as a double, the bits of 42 are a tiny subnormal number, about 2e-322, which shows as
    // zero at six places.
    EXPECT_EQ("0.000000", format_integer("%f", 42));
}

TEST(NumberFormat, ResultIsCutAt255Units)
{
    // Width, precision and the digits of a large value can each pass the limit: 1e308 with %f has
    // 309 digits before the point.
    EXPECT_EQ(255u, U(format_integer("%300d", 1)).size());
    EXPECT_EQ(255u, U(format_integer("%.1000000000d", 1)).size());
    EXPECT_EQ(255u, U(format_double("%.5000f", 1.0 / 3)).size());
    EXPECT_EQ(255u, U(format_double("%f", 1e308)).size());
    std::u16string long_literal(400, u'x');
    EXPECT_EQ(255u, number_format(long_literal.data(), long_literal.size(), 0).size());
    // A surrogate pair is never split by the cut.
    std::u16string pairs = std::u16string(254, u'x') + u"\xD83D\xDE00";
    EXPECT_EQ(254u, number_format(pairs.data(), pairs.size(), 0).size());
}

TEST(NumberFormat, NonAsciiLiteralTextIsKept)
{
    std::u16string fmt = U("€%d€");
    // The payload is passed raw; its low word is 7, which is what %d reads.
    EXPECT_EQ(U("€7€"), number_format(fmt.data(), fmt.size(), 7));
}

TEST(NumberFormat, IntegerRadix)
{
    EXPECT_EQ("ff", A(number_integer_to_text(255, 16)));
    // Radix 10 prints a signed number, but radix 16 prints the 64-bit two's complement pattern, so
    // -1 gives sixteen f digits.
    EXPECT_EQ("ffffffffffffffff", A(number_integer_to_text(-1, 16)));
    EXPECT_EQ("-5", A(number_integer_to_text(-5, 10)));
    EXPECT_EQ("101", A(number_integer_to_text(5, 2)));
    EXPECT_EQ("z", A(number_integer_to_text(35, 36)));
    EXPECT_EQ("-9223372036854775808", A(number_integer_to_text(INT64_MIN, 10)));
    // A radix outside 2 to 36 falls back to decimal.
    EXPECT_EQ("42", A(number_integer_to_text(42, 1)));
    EXPECT_EQ("42", A(number_integer_to_text(42, 37)));
}

// The engine's own "%g" text of doubles and ours must agree.
TEST(NumberFormat, GeneralFormAgreesWithTheEngine)
{
    // These sit at the edges of the %g form: 999999.5 rounds up to a seventh digit and so becomes
    // 1e+06, and the list also has negative zero and the largest and smallest doubles.
    double values[] = {0.1, 1.0 / 3, 1e21, 123456789.0, 2.0, -0.0, 1e-7, 0.0001, 999999.5, 9999995.0,
                       1.7976931348623157e308, 2.2250738585072014e-308, 4.9e-324, 123.456, -98765.4321};
    for (double value : values) {
        char engine[kNumberTextMax];
        size_t n = number_format_g(value, engine);
        EXPECT_EQ(std::string(engine, n), format_double("%g", value)) << value;
    }
    // A fixed start value makes the sequence repeatable, and unsigned overflow simply wraps. Using
    // the bits directly as a double spreads the samples over the whole exponent range.
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // These bit patterns are skipped, as the comparison is about finite values.
        if (std::isnan(value) || std::isinf(value)) continue;
        char engine[kNumberTextMax];
        size_t n = number_format_g(value, engine);
        ASSERT_EQ(std::string(engine, n), format_double("%g", value)) << value;
    }
}

}  // namespace
