/*
 * Carries out the script's arithmetic, bitwise, equality and ordering operators on tagged values.
 * Arithmetic brings operands to numbers, keeps integer pairs as integers except in division, and
 * otherwise works in doubles. Equality and ordering share one exact number comparison, so an
 * integer is not rounded when it meets a double. NaN has its own tag, which is tested before a
 * payload is used as a number.
 */
#include "engine/vm/operators.h"

#include <cmath>

#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

// Valid for numeric values only: any tag other than integer is read as a double. Integers beyond
// 2^53 may be rounded, which is why comparison does not go through here.
static double as_double(const ScriptValue& v) { return v.tag == TagInteger ? (double)v.u.i : v.u.d; }
static bool is_zero(const ScriptValue& v) { return v.tag == TagInteger ? v.u.i == 0 : v.u.d == 0.0; }
static bool is_infinite(const ScriptValue& v) { return v.tag == TagDouble && std::isinf(v.u.d); }

// Both operands through ToNumber; false when either is NaN (out := NaN).
static bool numeric_pair(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* na, ScriptValue* nb,
                         ScriptValue* out) {
    // The left operand is converted first, so conversions happen in operand order.
    value_to_number(vm, a, na);
    value_to_number(vm, b, nb);
    // Only the tag is tested. On false, *out is already set and the caller just returns.
    if (na->tag == TagNaN || nb->tag == TagNaN) {
        *out = value_nan();
        return false;
    }
    return true;
}

void value_add(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    // One string operand is enough to choose concatenation: 1 + "2" gives "12", not 3.
    if (a.tag == TagString || b.tag == TagString) {
        ScriptValue left = a, right = b;
        // At most one side is converted (the other is a string already, on
        // the caller's stack), so a collection inside a script toString
        // cannot take the converted text.
        if (left.tag != TagString) value_to_string(vm, a, &left);
        if (right.tag != TagString) value_to_string(vm, b, &right);
        string_concat(vm, out, left.u.s, right.u.s);
        return;
    }
    ScriptValue x, y;
    // Integer pairs are by far the simplest case and skip ToNumber altogether.
    if (a.tag == TagInteger && b.tag == TagInteger) { *out = value_int(int_wrap_add(a.u.i, b.u.i)); return; }
    if (!numeric_pair(vm, a, b, &x, &y, out)) return;
    // Converted operands can both be integers too; one double on either side moves the sum to
    // doubles, as in 2 + 0.5 = 2.5.
    if (x.tag == TagInteger && y.tag == TagInteger) *out = value_int(int_wrap_add(x.u.i, y.u.i));
    else *out = value_double(as_double(x) + as_double(y));
}

void value_sub(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    ScriptValue x, y;
    if (!numeric_pair(vm, a, b, &x, &y, out)) return;
    if (x.tag == TagInteger && y.tag == TagInteger) *out = value_int(int_wrap_sub(x.u.i, y.u.i));
    else *out = value_double(as_double(x) - as_double(y));
}

void value_mul(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    ScriptValue x, y;
    if (!numeric_pair(vm, a, b, &x, &y, out)) return;
    if (x.tag == TagInteger && y.tag == TagInteger) *out = value_int(int_wrap_mul(x.u.i, y.u.i));
    else *out = number_multiply(as_double(x), as_double(y));
}

void value_div(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    ScriptValue x, y;
    // There is no integer branch here: 7 / 2 reaches number_divide as 7.0 and 2.0, so the fraction
    // is not cut off beforehand.
    if (!numeric_pair(vm, a, b, &x, &y, out)) return;
    *out = number_divide(as_double(x), as_double(y));
}

void value_mod(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    // The zero test keeps a zero divisor away from int_remainder.
    if (a.tag == TagInteger && b.tag == TagInteger) {
        *out = b.u.i == 0 ? value_nan() : value_int(int_remainder(a.u.i, b.u.i));
        return;
    }
    ScriptValue x, y;
    if (!numeric_pair(vm, a, b, &x, &y, out)) return;
    // This test must come before the next one, or 0 % 0 would answer 0 instead of NaN. The next
    // one returns the dividend unchanged, so 5 % Infinity is 5.
    if (is_infinite(x) || is_zero(y)) *out = value_nan();
    else if (is_infinite(y) || is_zero(x)) *out = x;
    else if (x.tag == TagInteger && y.tag == TagInteger) *out = value_int(int_remainder(x.u.i, y.u.i));
    else {
        // Truncating the quotient toward zero gives the result the dividend's sign: -7.5 % 2 has
        // quotient -3.75, cut to -3, and -7.5 + 6 = -1.5.
        double n = as_double(x), d = as_double(y);
        *out = value_double(n - std::trunc(n / d) * d);
    }
}

void value_neg(ScriptVM* vm, const ScriptValue& a, ScriptValue* out) {
    ScriptValue x = a;
    if (!value_is_numeric(x)) value_to_number(vm, a, &x);
    // Integer zero negates to plain 0, as integers have no negative zero.
    if (x.tag == TagInteger) *out = value_int(int_wrap_sub(0, x.u.i));
    else if (x.tag == TagDouble) *out = value_double(-x.u.d);
    else *out = value_nan();
}

// True for the falsy values; whatever reaches the default, such as an object, function or array,
// is truthy whatever it contains.
bool value_not(const ScriptValue& a) {
    switch (a.tag) {
    case TagBoolean: return a.u.b == 0;
    case TagInteger: return a.u.i == 0;
    case TagDouble: return a.u.d == 0.0;
    case TagString: return a.u.s->length == 0;
    case TagUndefined: case TagNull: case TagNaN: return true;
    default: return false;
    }
}

// Defines one function per operator, working on 64-bit integers. Other operand types are first
// brought to int64: 6 and 3 give 2 for &, 7 for | and 5 for ^.
#define BITWISE(name, op)                                                                  \
    void name(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) { \
        if (a.tag == TagInteger && b.tag == TagInteger) *out = value_int(a.u.i op b.u.i);   \
        else *out = value_int(value_to_int64(vm, a) op value_to_int64(vm, b));              \
    }
BITWISE(value_bit_and, &)
BITWISE(value_bit_or, |)
BITWISE(value_bit_xor, ^)
#undef BITWISE

void value_shl(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    // In the mixed case the value is taken as 64 bits but the shift count as 32.
    if (a.tag == TagInteger && b.tag == TagInteger) *out = value_int(int_shl(a.u.i, b.u.i));
    else *out = value_int(int_shl(value_to_int64(vm, a), value_to_int32(vm, b)));
}

void value_shr(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    if (a.tag == TagInteger && b.tag == TagInteger) *out = value_int(int_shr(a.u.i, b.u.i));
    else *out = value_int(int_shr(value_to_int64(vm, a), value_to_int32(vm, b)));
}

void value_ushr(ScriptVM* vm, const ScriptValue& a, const ScriptValue& b, ScriptValue* out) {
    // Converted in a statement of its own, so the left operand is done before the shift count.
    int64_t left = value_to_int64(vm, a);
    *out = value_int(int_ushr(left, value_to_int32(vm, b)));
}

// Exact comparison of two numeric values (integer or double, no NaN tag):
// -1, 0, 1, or 2 when unordered (a double NaN).
static int compare_numbers(const ScriptValue& a, const ScriptValue& b) {
    if (a.tag == TagInteger && b.tag == TagInteger) return a.u.i < b.u.i ? -1 : a.u.i > b.u.i;
    if (a.tag == TagDouble && b.tag == TagDouble) {
        if (std::isnan(a.u.d) || std::isnan(b.u.d)) return 2;
        return a.u.d < b.u.d ? -1 : a.u.d > b.u.d;
    }
    // From here one side is an integer and the other a double; r compares i with d, and swapped
    // records that the caller had them the other way round.
    bool swapped = a.tag == TagDouble;
    int64_t i = swapped ? b.u.i : a.u.i;
    double d = swapped ? a.u.d : b.u.d;
    int r;
    if (std::isnan(d)) return 2;
    // Converting a double outside the int64 range is undefined, so these bounds come before the
    // cast. 2^63 itself is out of range, while -2^63 fits.
    if (d >= 9223372036854775808.0) r = -1;
    else if (d < -9223372036854775808.0) r = 1;
    else {
        double t = std::trunc(d);
        int64_t ti = (int64_t)t;
        // Whole parts are compared as integers, so 2^53 + 1 is found greater than the double 2^53.
        // When they tie, the fraction decides: 3 against 3.5 gives -1, and -3 against -3.5 gives
        // 1.
        if (i != ti) r = i < ti ? -1 : 1;
        else r = d > t ? -1 : d < t ? 1 : 0;
    }
    return swapped ? -r : r;
}

static bool is_loose_scalar(const ScriptValue& v) {
    return v.tag == TagString || v.tag == TagBoolean || value_is_numeric(v);
}

bool value_loose_equal(ScriptVM* vm, const ScriptValue& left, const ScriptValue& right) {
    ScriptValue a = left, b = right;
    // Each round either answers or turns one object into a primitive and tries again. An object
    // yielding "5" against integer 5 becomes string against integer, then 5 against 5. The limit
    // of four conversions ends the loop if objects keep coming back.
    for (int rounds = 0; a.tag != b.tag; rounds++) {
        bool a_nullish = a.tag == TagUndefined || a.tag == TagNull;
        bool b_nullish = b.tag == TagUndefined || b.tag == TagNull;
        if (a_nullish && b_nullish) return true;
        // Null and undefined are not scalars here, so null == 0 falls through to false.
        if (is_loose_scalar(a) && is_loose_scalar(b)) {
            ScriptValue x, y;
            value_to_number(vm, a, &x);
            value_to_number(vm, b, &y);
            if (x.tag == TagNaN || y.tag == TagNaN) return false;
            return compare_numbers(x, y) == 0;
        }
        if (rounds < 4 && a.tag == TagObject && is_loose_scalar(b)) value_to_primitive(vm, a, &a, kHintNumber);
        else if (rounds < 4 && b.tag == TagObject && is_loose_scalar(a)) value_to_primitive(vm, b, &b, kHintNumber);
        else return false;
    }
    switch (a.tag) {
    case TagUndefined: case TagNull: return true;
    case TagBoolean: return a.u.b == b.u.b;
    case TagObject: case TagFunction: case TagArray: return a.u.p == b.u.p;
    case TagAtom: return a.u.atom == b.u.atom;
    case TagInteger: return a.u.i == b.u.i;
    case TagString: return string_equal(a.u.s, b.u.s);
    case TagDouble: return a.u.d == b.u.d;
    // Host objects are equal when they stand for the same instance under the same descriptor, even
    // if the two values point to different records.
    case TagHostObject: return a.u.h->descriptor == b.u.h->descriptor && a.u.h->instance == b.u.h->instance;
    case 8: case 9: return true;
    default: return false;
    }
}

bool value_strict_equal(const ScriptValue& a, const ScriptValue& b) {
    if (a.tag != b.tag) {
        // Integer and double count as one number type, so integer 1 strictly equals double 1.0.
        // Other differing tags are unequal without any conversion.
        bool numeric_a = a.tag == TagInteger || a.tag == TagDouble;
        bool numeric_b = b.tag == TagInteger || b.tag == TagDouble;
        return numeric_a && numeric_b && compare_numbers(a, b) == 0;
    }
    switch (a.tag) {
    case TagUndefined: case TagNull: return true;
    case TagBoolean: return a.u.b == b.u.b;
    case TagArray: case TagObject: case TagFunction: return a.u.p == b.u.p;
    case TagInteger: return a.u.i == b.u.i;
    case TagString: return string_equal(a.u.s, b.u.s);
    case TagDouble: return a.u.d == b.u.d;
    case TagHostObject: return a.u.h->descriptor == b.u.h->descriptor && a.u.h->instance == b.u.h->instance;
    // NaN ends here, so it is not equal to itself.
    default: return false;
    }
}

bool value_relational(ScriptVM* vm, RelationalOp op, const ScriptValue& a, const ScriptValue& b) {
    int c;
    // Text order applies only when both sides are strings; "10" < 9 is decided numerically and is
    // false.
    if (a.tag == TagString && b.tag == TagString) {
        c = string_compare(a.u.s, b.u.s);
    } else {
        ScriptValue x = a, y = b;
        if (!value_is_numeric(x)) value_to_number(vm, a, &x);
        if (!value_is_numeric(y)) value_to_number(vm, b, &y);
        if (x.tag == TagNaN || y.tag == TagNaN) return false;
        c = compare_numbers(x, y);
        // Without this, the unordered code 2 would pass as greater. NaN makes all four operators
        // false, so a < b being false does not imply a >= b.
        if (c == 2) return false;
    }
    switch (op) {
    case RelLess: return c < 0;
    case RelGreater: return c > 0;
    case RelLessEqual: return c <= 0;
    default: return c >= 0;
    }
}
