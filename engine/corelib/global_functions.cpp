// The global values NaN and Infinity and the global functions parseInt,
// parseFloat, escape, unescape, isNaN, isFinite and trace: each function is
// a class object whose only procedure is its call procedure.
#include <cmath>
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/number_text.h"

// Turns script values into numbers, booleans or text. Each call procedure finds its argument count
// through proc_arg_count and its first argument at args[1], settles the case of no arguments
// before reading one, and writes its answer through result. escape and unescape work as a pair:
// the first writes %XX or %uXXXX, the second reads both forms back. GlobalFunctions_Register must
// run for a VM before scripts there can use these names.
static void parseInt_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_nan();
    int64_t n = proc_arg_count(args);
    if (n == 0) return;
    ScriptValue text;
    value_to_string(vm, args[1], &text);
    // The converted string is held by this local, so it is rooted before the radix argument is
    // converted and stays alive until the parse has read it.
    TemporaryRoots roots(vm);
    roots.add(&text);
    // Radix 0 stands for "not given"; a script that passes 0 itself gets the same treatment.
    int radix = n > 1 ? value_to_int32(vm, args[2]) : 0;
    size_t end = 0;
    double d = 0;
    int64_t i = 0;
    int kind = string_parse_integer_n(text.u.s->text, text.u.s->length, &end, radix, &d, &i);
    // A kind other than these two leaves the NaN stored at the start.
    if (kind == ParseInteger) *result = value_int(i);
    else if (kind == ParseDouble) *result = value_double(d);
}

static void parseFloat_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) {
        *result = value_nan();
        return;
    }
    value_to_number(vm, args[1], result);
    // Results are kept in double form, so an argument that converts to the integer 3 comes back as
    // 3.0. A NaN tag passes through unchanged.
    if (result->tag == TagInteger) *result = value_double((double)result->u.i);
}

static const char kHexDigits[] = "0123456789ABCDEF";

// '%' must stay out of the plain set: if escape let it through, unescape could take literal text
// for an escape.
static bool stays_unescaped(char16_t c)
{
    static const char kPlain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./";
    if (c == 0 || c >= 128) return false;
    for (const char* p = kPlain; *p; ++p)
        if (*p == c) return true;
    return false;
}

static void escape_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) {
        value_static_ascii(vm, result, u"");
        return;
    }
    ScriptValue text;
    value_to_string(vm, args[1], &text);
    const ScriptString* s = text.u.s;
    // The first pass only measures. The sum is 64 bits wide because six units for each of up to
    // 2^32 - 1 input units would overflow 32 bits.
    uint64_t length = 0;
    for (uint32_t i = 0; i < s->length; ++i)
        length += stays_unescaped(s->text[i]) ? 1 : s->text[i] < 256 ? 3 : 6;
    // This check has to come before the length is narrowed to uint32_t for the allocation.
    if (length > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm);
    // s points into the string held by text and is read again after the result is allocated, so
    // text must stay rooted across that allocation.
    TemporaryRoots roots(vm);
    roots.add(&text);
    string_make_copy(result, (uint32_t)length, vm, nullptr);
    char16_t* out = result->u.s->text;
    // The second pass must choose the same form for a unit as the first did, or it would write a
    // different number of units than were allocated. "a b" measures 1 + 3 + 1 = 5 and becomes
    // "a%20b".
    for (uint32_t i = 0; i < s->length; ++i) {
        char16_t c = s->text[i];
        if (stays_unescaped(c)) {
            *out++ = c;
            continue;
        }
        *out++ = u'%';
        // Units from 256 up get the long form: 0x20AC writes "%u20" here and "AC" below.
        if (c >= 256) {
            *out++ = u'u';
            *out++ = (char16_t)kHexDigits[c >> 12];
            *out++ = (char16_t)kHexDigits[(c >> 8) & 15];
        }
        *out++ = (char16_t)kHexDigits[(c >> 4) & 15];
        *out++ = (char16_t)kHexDigits[c & 15];
    }
}

// Both letter cases are accepted, although escape writes upper case.
static int hex_value(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The value of `count` hex digits at text[i], or -1.
static int32_t hex_run(const char16_t* text, uint32_t n, uint32_t i, int count)
{
    // A run cut short by the end of the text is refused as a whole, so "%4" at the end stays
    // literal.
    if (i + count > n) return -1;
    int32_t value = 0;
    for (int k = 0; k < count; ++k) {
        int digit = hex_value(text[i + k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

static void unescape_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) {
        *result = value_undefined();
        return;
    }
    ScriptValue text;
    value_to_string(vm, args[1], &text);
    const ScriptString* s = text.u.s;
    std::u16string out;
    with_native_memory(vm, [&] {
        // One reservation is enough, because a pass of the loop appends one unit and consumes at
        // least one.
        out.reserve(s->length);
        for (uint32_t i = 0; i < s->length; ++i) {
            char16_t c = s->text[i];
            int32_t unit;
            // The long form is tried first. If its digits are bad, the short form fails too, since
            // 'u' is not a hex digit, and the '%' is copied alone.
            if (c == u'%' && i + 1 < s->length && s->text[i + 1] == u'u' && (unit = hex_run(s->text, s->length, i + 2, 4)) >= 0) {
                out += (char16_t)unit;
                // Five here plus the loop's own increment skip the six units of "%u0041".
                i += 5;
            } else if (c == u'%' && (unit = hex_run(s->text, s->length, i + 1, 2)) >= 0) {
                out += (char16_t)unit;
                i += 2;
            } else {
                out += c;
            }
        }
    });
    set_text(vm, result, out);
}

// The value as a number: integers, doubles and NaN directly.
static ScriptValue number_of(ScriptVM* vm, const ScriptValue& value)
{
    if (value_is_numeric(value)) return value;
    ScriptValue number;
    value_to_number(vm, value, &number);
    return number;
}

static void isNaN_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) {
        *result = value_undefined();
        return;
    }
    // NaN has two forms, its own tag and a double holding NaN, and both must be tested.
    ScriptValue n = number_of(vm, args[1]);
    *result = value_bool(n.tag == TagNaN || (n.tag == TagDouble && std::isnan(n.u.d)));
}

static void isFinite_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) == 0) {
        *result = value_undefined();
        return;
    }
    // A value tagged NaN matches neither test and so counts as not finite.
    ScriptValue n = number_of(vm, args[1]);
    *result = value_bool(n.tag == TagInteger || (n.tag == TagDouble && std::isfinite(n.u.d)));
}

// The values' string forms in the ANSI code page, one after another, as one
// line of the engine's trace output.
static void trace_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_undefined();
    // Without a sink the arguments are not even converted, so effects of their string conversion
    // do not happen.
    if (!vm->trace_sink) return;
    std::string line;
    // No separator is added: trace("a", "b") gives "ab", and a call without arguments sends an
    // empty line.
    for (int64_t k = 1; k <= proc_arg_count(args); ++k) {
        ScriptValue text;
        value_to_string(vm, args[k], &text);
        // Owned, so an append that runs out of memory frees it on the way out.
        std::unique_ptr<char, void (*)(void*)> ansi(string_to_ansi(vm, text), vm_free);
        with_native_memory(vm, [&] { line += ansi.get(); });
    }
    vm_trace(vm, line.c_str());
}

static void bind_function(ScriptVM* vm, const char* name, ClassCallProc call)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = call;
    class_bind_global(vm, cls, name);
}

void GlobalFunctions_Register(ScriptVM* vm)
{
    // These two are stored as plain global values, while the functions below are bound as classes.
    vm_global(vm, "NaN") = value_nan();
    vm_global(vm, "Infinity") = value_double(INFINITY);
    bind_function(vm, "parseInt", parseInt_call);
    bind_function(vm, "parseFloat", parseFloat_call);
    bind_function(vm, "escape", escape_call);
    bind_function(vm, "unescape", unescape_call);
    bind_function(vm, "isNaN", isNaN_call);
    bind_function(vm, "isFinite", isFinite_call);
    bind_function(vm, "trace", trace_call);
}
