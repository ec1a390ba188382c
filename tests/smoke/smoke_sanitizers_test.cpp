// The sanitizer build runs at the word size every deliverable ships with,
// and a fault of each kind the code must never have ends the run.
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Volatile, so the compiler cannot see the values and fold the faults away.
volatile int32_t g_int;
volatile int32_t g_count;
volatile double g_double;

TEST(Sanitizers, BuildIsThirtyTwoBit)
{
    EXPECT_EQ(4u, sizeof(void*));
    EXPECT_EQ(4u, sizeof(size_t));
}

TEST(SanitizersDeathTest, UndefinedBehaviourEndsTheRun)
{
    struct Case {
        const char* what;
        void (*fault)();
        const char* report;
    };
    const Case cases[] = {
        {"shift by the width", [] { g_count = 32; g_int = 1 << g_count; }, "shift exponent 32 is too large"},
        {"shift of a 64-bit value by 64", [] { g_count = 64; g_int = int32_t(uint64_t(1) << g_count); },
         "shift exponent 64 is too large"},
        {"NaN to int", [] { g_double = 0.0 / 0.0; g_int = int32_t(g_double); }, "outside the range of representable"},
        {"out-of-range double to int", [] { g_double = 3e9; g_int = int32_t(g_double); },
         "outside the range of representable"},
        {"signed overflow", [] { g_int = INT32_MAX; g_int = g_int + 1; }, "signed integer overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.fault(), c.report);
    }
}

}  // namespace
