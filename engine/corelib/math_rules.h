// Math: the 48-bit random generator and the numeric rules of the Math
// members that go beyond calling the standard library.
#pragma once

#include <cstdint>

// The generator of POSIX drand48: X(n+1) = (a * X(n) + c) mod 2^48, kept as
// three 16-bit words, least significant first. Our own implementation, so
// every platform gives the same sequence.
struct MathRandom {
    uint16_t x[3];
    uint16_t a[3];
    uint16_t c;
};

// The process-wide generator that Math.random draws from.
MathRandom* math_random_shared();

// X = seconds * 2^16 + 0x330E, multiplier 0x5DEECE66D, addend 0xB.
void math_random_seed(MathRandom* generator, uint32_t seconds);
// Steps the generator and gives X / 2^48, a double in [0, 1).
double math_random_next(MathRandom* generator);

// Result of a member that may give an integer or a double.
struct MathNumber {
    bool is_integer;
    int64_t integer;
    double real;
};

// pow(x, y); when both arguments were integers and |result| < 2^53 the
// result is that value as an integer, truncated toward zero.
MathNumber math_pow(double x, double y, bool both_integers);
// floor(x + 0.5) as an integer; infinities stay doubles. Values outside the
// 64-bit range give the most negative integer (the x86 conversion's answer).
MathNumber math_round(double x);
// The largest or smallest of the values; NaN when any is NaN or none given.
double math_max(const double* values, int count);
double math_min(const double* values, int count);
// Doubles outside the 64-bit range give the most negative integer, as the
// x86 conversion does, instead of undefined behaviour.
int64_t math_double_to_int64(double value);
