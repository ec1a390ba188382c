// The operators of the language over every tag. The interpreter inlines the
// integer fast paths and calls these for everything else.
#pragma once

#include <cmath>

#include "engine/vm/value.h"

void value_add(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_sub(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_mul(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_div(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_mod(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_neg(ScriptVM* vm, const ScriptValue& a, ScriptValue* out);
bool value_not(const ScriptValue& a);
void value_bit_and(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_bit_or(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_bit_xor(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_shl(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_shr(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);
void value_ushr(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out);

bool value_loose_equal(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b);
bool value_strict_equal(const ScriptValue& a, const ScriptValue& b);

enum RelationalOp { RelLess, RelGreater, RelLessEqual, RelGreaterEqual };
bool value_relational(ScriptVM* vm, RelationalOp op, const ScriptValue& a, const ScriptValue& b);

// Integers and doubles as doubles; false for any other tag (NaN included).
inline bool value_number_pair(const ScriptValue& a, const ScriptValue& b, double* x, double* y) {
    if (a.tag == TagDouble) *x = a.u.d;
    else if (a.tag == TagInteger) *x = (double)a.u.i;
    else return false;
    if (b.tag == TagDouble) *y = b.u.d;
    else if (b.tag == TagInteger) *y = (double)b.u.i;
    else return false;
    return true;
}
// The product of two numbers: an infinity times a zero is the NaN value; a
// NaN double operand keeps a NaN double.
inline ScriptValue number_multiply(double x, double y) {
    double r = x * y;
    if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) return value_nan();
    return value_double(r);
}
// The quotient: 0/0 and infinity/infinity are the NaN value, an infinite
// dividend over a zero divisor is the dividend.
inline ScriptValue number_divide(double n, double d) {
    bool n_inf = std::isinf(n), d_inf = std::isinf(d);
    if ((n == 0 && d == 0) || (n_inf && d_inf)) return value_nan();
    if (n_inf && d == 0) return value_double(n);
    return value_double(n / d);
}

// Wrapping integer arithmetic without undefined behaviour.
inline int64_t int_wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
inline int64_t int_wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
inline int64_t int_wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t int_remainder(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }  // b != 0
inline int64_t int_shl(int64_t a, int64_t count) {
    unsigned c = (unsigned)(count & 0xFF);
    return c >= 64 ? 0 : (int64_t)((uint64_t)a << c);
}
inline int64_t int_shr(int64_t a, int64_t count) {
    unsigned c = (unsigned)(count & 0xFF);
    return c >= 64 ? (a < 0 ? -1 : 0) : (a >> c);
}
inline int64_t int_ushr(int64_t a, int64_t count) {
    unsigned c = (unsigned)(count & 0xFF);
    return c == 0 ? a : c >= 64 ? 0 : (int64_t)((uint64_t)a >> c);
}
