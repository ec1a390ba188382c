/*
 * Checks the random generator and the rules for pow, round, max and min. Results that may be an
 * integer or a real come back as a MathNumber, whose is_integer tells which member to read.
 */
#include "engine/corelib/math_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MathRandom, MatchesTheDrand48SequenceForFixedSeeds)
{
    MathRandom generator;
    math_random_seed(&generator, 0);
    // Exact comparison is sound here because drand48 values are 48-bit fractions, which a double
    // holds without rounding.
    EXPECT_EQ(0.17082803610628972, math_random_next(&generator));
    EXPECT_EQ(0.7499019804849638, math_random_next(&generator));
    EXPECT_EQ(0.09637165562356742, math_random_next(&generator));
    math_random_seed(&generator, 1700000000);
    EXPECT_EQ(0.902328482902707, math_random_next(&generator));
}

TEST(MathRandom, ValuesStayInUnitInterval)
{
    MathRandom generator;
    math_random_seed(&generator, 12345);
    for (int i = 0; i < 100000; ++i) {
        double value = math_random_next(&generator);
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST(MathRules, PowGivesIntegersOnlyForIntegerArguments)
{
    // The last argument says whether both operands were integers; without it the same 1024 comes
    // back as a real.
    MathNumber r = math_pow(2, 10, true);
    EXPECT_TRUE(r.is_integer);
    EXPECT_EQ(1024, r.integer);
    r = math_pow(2, 10, false);
    EXPECT_FALSE(r.is_integer);
    EXPECT_EQ(1024.0, r.real);
    // The true value 0.5 is cut to the integer 0, whereas 0 to the power -1 is infinite and has to
    // stay real.
    r = math_pow(2, -1, true);
    EXPECT_TRUE(r.is_integer);
    EXPECT_EQ(0, r.integer);
    r = math_pow(2, 53, true);  // 2^53 is not below 2^53
    EXPECT_FALSE(r.is_integer);
    r = math_pow(-3, 3, true);
    EXPECT_EQ(-27, r.integer);
    r = math_pow(0, -1, true);
    EXPECT_FALSE(r.is_integer);
    EXPECT_TRUE(std::isinf(r.real));
}

TEST(MathRules, Round)
{
    // Halves round away from zero, on both sides.
    EXPECT_EQ(3, math_round(2.5).integer);
    EXPECT_EQ(-2, math_round(-2.5).integer);
    EXPECT_EQ(3000000000LL, math_round(3e9).integer);
    EXPECT_TRUE(math_round(3e9).is_integer);
    EXPECT_FALSE(math_round(INFINITY).is_integer);
    EXPECT_EQ(-INFINITY, math_round(-INFINITY).real);
    // A finite value too large for 64 bits still counts as an integer and becomes INT64_MIN; only
    // the infinities stay real.
    EXPECT_EQ(INT64_MIN, math_round(1e300).integer);
    EXPECT_EQ(INT64_MIN, math_double_to_int64(9223372036854775808.0));
    EXPECT_EQ(INT64_MIN, math_double_to_int64(-9223372036854775808.0));
}

TEST(MathRules, MaxAndMin)
{
    EXPECT_TRUE(std::isnan(math_max(nullptr, 0)));
    EXPECT_TRUE(std::isnan(math_min(nullptr, 0)));
    double values[] = {1, 5, -2};
    EXPECT_EQ(5.0, math_max(values, 3));
    EXPECT_EQ(-2.0, math_min(values, 3));
    // The NaN sits in the middle because a plain comparison loop would step over it and answer 7
    // or 1.
    double with_nan[] = {1, NAN, 7};
    EXPECT_TRUE(std::isnan(math_max(with_nan, 3)));
    EXPECT_TRUE(std::isnan(math_min(with_nan, 3)));
}

}  // namespace
