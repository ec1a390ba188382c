// Math generator and numeric rules (see math_rules.h).
#include "engine/corelib/math_rules.h"

#include <cmath>
#include <limits>

// Implements a 48-bit linear congruential generator and the integer-or-double rules of the Math
// class. The one shared generator lives here, so a seed or draw through math_random_shared changes
// the sequence for its other users. Its initial state equals a seed of 0 seconds, which lets it be
// drawn from before seeding.
static MathRandom shared_generator = {{0x330E, 0, 0}, {0xE66D, 0xDEEC, 0x0005}, 0xB};

MathRandom* math_random_shared()
{
    return &shared_generator;
}

void math_random_seed(MathRandom* generator, uint32_t seconds)
{
    generator->x[0] = 0x330E;
    // The seconds fill the upper 32 bits of the state: 0x12345678 gives the words 0x330E, 0x5678,
    // 0x1234.
    generator->x[1] = (uint16_t)seconds;
    generator->x[2] = (uint16_t)(seconds >> 16);
    generator->a[0] = 0xE66D;
    generator->a[1] = 0xDEEC;
    generator->a[2] = 0x0005;
    generator->c = 0xB;
}

// One step of X = a * X + c mod 2^48. The 64-bit product wraps modulo 2^64,
// which 2^48 divides, so masking gives the exact 48-bit result.
static void math_random_step(MathRandom* g)
{
    // The words are widened before shifting, because a shift by 32 is undefined on a 32-bit int.
    uint64_t x = (uint64_t)g->x[0] | (uint64_t)g->x[1] << 16 | (uint64_t)g->x[2] << 32;
    uint64_t a = (uint64_t)g->a[0] | (uint64_t)g->a[1] << 16 | (uint64_t)g->a[2] << 32;
    x = (a * x + g->c) & 0xFFFFFFFFFFFFull;
    g->x[0] = (uint16_t)x;
    g->x[1] = (uint16_t)(x >> 16);
    g->x[2] = (uint16_t)(x >> 32);
}

double math_random_next(MathRandom* generator)
{
    math_random_step(generator);
    // The words are weighted by position and the sum is exact, as 48 bits fit a double's 53. The
    // state words {0, 0, 0x8000} give 0.5.
    return std::ldexp((double)generator->x[0], -48) + std::ldexp((double)generator->x[1], -32) +
           std::ldexp((double)generator->x[2], -16);
}

int64_t math_double_to_int64(double value)
{
    // -2^63 and 2^63 are exact doubles; NaN fails both comparisons.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return (int64_t)value;
}

MathNumber math_pow(double x, double y, bool both_integers)
{
    double result = std::pow(x, y);
    // NaN and infinity fail this comparison and stay doubles. pow(2, 10) gives the integer 1024,
    // while 2^53 itself stays a double.
    if (both_integers && std::fabs(result) < 9007199254740992.0)
        return {true, (int64_t)result, 0.0};
    return {false, 0, result};
}

MathNumber math_round(double x)
{
    if (std::isnan(x) || std::isinf(x)) return {false, 0, x};
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    return {true, math_double_to_int64(std::floor(x + 0.5)), 0.0};
}

static double math_extreme(const double* values, int count, bool want_max)
{
    if (count <= 0) return std::numeric_limits<double>::quiet_NaN();
    double best = values[0];
    // Starting at 0 rather than 1 puts the first value through the NaN test too.
    for (int i = 0; i < count; ++i) {
        if (std::isnan(values[i])) return values[i];
        if (want_max ? values[i] > best : values[i] < best) best = values[i];
    }
    return best;
}

double math_max(const double* values, int count)
{
    return math_extreme(values, count, true);
}

double math_min(const double* values, int count)
{
    return math_extreme(values, count, false);
}
