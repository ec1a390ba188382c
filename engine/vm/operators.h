// The operators of the language over every tag. The interpreter inlines the
// integer fast paths and calls these for everything else.
#pragma once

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
