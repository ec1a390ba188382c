// The Math class: a static class over math_rules and the standard library.
#include <cmath>
#include <ctime>
#include <new>
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/corelib/math_rules.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/string.h"

namespace {

// Maps member atoms to math operations and constants. Math_Register interns the names in enum
// order, and member_of turns an atom back into that index. The enum order carries meaning: entries
// before MATH_E are callable through Math_method, those from MATH_E on are values served by
// Math_property. A call passes through math_call, which converts the arguments to doubles, filters
// out NaN and picks the operation. Random numbers come from a generator shared by the whole
// process.
enum MathMember {
    MATH_ABS, MATH_ACOS, MATH_ASIN, MATH_ATAN, MATH_ATAN2, MATH_CEIL, MATH_COS, MATH_EXP, MATH_FLOOR, MATH_LOG, MATH_MAX, MATH_MIN, MATH_POW,
    MATH_RANDOM, MATH_ROUND, MATH_SIN, MATH_SQRT, MATH_TAN,
    MATH_E, MATH_LN10, MATH_LN2, MATH_LOG10E, MATH_LOG2E, MATH_PI, MATH_SQRT1_2, MATH_SQRT2,
    MATH_COUNT
};

// The order must match MathMember, because a name's position is the index member_of returns.
const char* const member_names[MATH_COUNT] = {
    "abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "exp", "floor", "log", "max", "min", "pow",
    "random", "round", "sin", "sqrt", "tan",
    "E", "LN10", "LN2", "LOG10E", "LOG2E", "PI", "SQRT1_2", "SQRT2",
};

// Indexed by member - MATH_E, so the order must follow the enum: MATH_PI is five places after
// MATH_E and reads constants[5], 3.141592653589793.
const double constants[] = {
    2.718281828459045, 2.302585092994046, 0.6931471805599453, 0.4342944819032518,
    1.4426950408889634, 3.141592653589793, 0.7071067811865476, 1.4142135623730951,
};

}  // namespace

static double apply_unary(int member, double x)
{
    switch (member) {
    case MATH_ABS: return std::fabs(x);
    case MATH_ACOS: return std::acos(x);
    case MATH_ASIN: return std::asin(x);
    case MATH_ATAN: return std::atan(x);
    case MATH_CEIL: return std::ceil(x);
    case MATH_COS: return std::cos(x);
    case MATH_EXP: return std::exp(x);
    case MATH_FLOOR: return std::floor(x);
    case MATH_LOG: return std::log(x);
    case MATH_SIN: return std::sin(x);
    case MATH_SQRT: return std::sqrt(x);
    // The default stands for MATH_TAN. A new one-argument member needs its own case, or it would
    // compute a tangent.
    default: return std::tan(x);
    }
}

static int member_of(const ClassDescriptor* cls, uint32_t atom)
{
    // The table must hold MATH_COUNT atoms in enum order.
    const uint32_t* atoms = (const uint32_t*)cls->class_data;
    for (int i = 0; i < MATH_COUNT; ++i)
        if (atoms[i] == atom) return i;
    return -1;
}

// Argument k converted to a number and taken as a double (NaN for NaN).
static double number_argument(ScriptVM* vm, ScriptValue* args, int64_t k)
{
    ScriptValue number;
    value_to_number(vm, proc_arg(args, k), &number);
    // Integers beyond 2^53 in size may be rounded by this cast.
    if (number.tag == TagInteger) return (double)number.u.i;
    if (number.tag == TagDouble) return number.u.d;
    return NAN;
}

static void set_math_number(ScriptValue* result, const MathNumber& number)
{
    *result = number.is_integer ? value_int(number.integer) : value_double(number.real);
}

static void math_extreme(ScriptVM* vm, ScriptValue* args, bool want_max, ScriptValue* result)
{
    int64_t count = proc_arg_count(args);
    if (count == 0) {
        *result = value_nan();
        return;
    }
    std::vector<double> values;
    // The arguments are converted in order before the comparison starts, so a NaN early in the
    // list does not skip the conversion of later ones. Growing the vector can throw
    // std::bad_alloc, which Math_method catches.
    for (int64_t k = 1; k <= count; ++k) values.push_back(number_argument(vm, args, k));
    double best = want_max ? math_max(values.data(), (int)count) : math_min(values.data(), (int)count);
    *result = std::isnan(best) ? value_nan() : value_double(best);
}

static void math_call(ScriptVM* vm, int member, ScriptValue* args, ScriptValue* result)
{
    int64_t count = proc_arg_count(args);
    if (member == MATH_RANDOM) {
        *result = value_double(math_random_next(math_random_shared()));
    } else if (member == MATH_MAX || member == MATH_MIN) {
        math_extreme(vm, args, member == MATH_MAX, result);
    } else if (member == MATH_ATAN2 || member == MATH_POW) {
        // With fewer than two arguments neither is converted and the result is NaN.
        double a = count >= 2 ? number_argument(vm, args, 1) : NAN;
        double b = count >= 2 ? number_argument(vm, args, 2) : NAN;
        // NaN is settled before std::pow is called, since std::pow(NaN, 0) would give 1. The test
        // also guarantees that args[1] and args[2] exist when their tags are read below.
        if (std::isnan(a) || std::isnan(b)) *result = value_nan();
        else if (member == MATH_ATAN2) *result = value_double(std::atan2(a, b));
        else set_math_number(result, math_pow(a, b, args[1].tag == TagInteger && args[2].tag == TagInteger));
    } else {
        // A missing argument acts as NaN, which gives a NaN result.
        double x = count >= 1 ? number_argument(vm, args, 1) : NAN;
        if (std::isnan(x)) *result = value_nan();
        else if (member == MATH_ROUND) set_math_number(result, math_round(x));
        else *result = value_double(apply_unary(member, x));
    }
}

static int Math_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                       ScriptValue* args)
{
    // toString is not in member_names, so it is matched before the table lookup.
    if (atom == vm->atom_to_string) {
        string_from_cstr(vm, result, "[object Math]");
        return 1;
    }
    int member = member_of(cls, atom);
    // Constants are refused here as well as unknown names: they can be read but not called.
    if (member < 0 || member >= MATH_E) return 0;
    // The C++ exception is turned into the VM's own out-of-memory error here, so it does not leave
    // the method.
    try {
        math_call(vm, member, args, result);
    } catch (const std::bad_alloc&) {
        vm_raise_out_of_memory(vm);
    }
    return 1;
}

static int Math_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = member_of(cls, atom);
    // This one test rejects both the functions and an unknown name, for which member is -1.
    if (member < MATH_E) return 0;
    if (!set) *value = value_double(constants[member - MATH_E]);
    return 1;  // assigning to a constant is accepted and ignored
}

void Math_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->method = Math_method;
    cls->property = Math_property;
    class_intern_members(vm, cls, member_names, MATH_COUNT);
    class_bind_global(vm, cls, "Math");
    // The seed is the clock in whole seconds, so two starts within the same second draw the same
    // sequence. Registering Math again restarts the shared generator.
    math_random_seed(math_random_shared(), (uint32_t)std::time(nullptr));
}
