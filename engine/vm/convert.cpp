/*
 * Converts script values to strings, numbers, booleans, primitives and objects, and names their
 * types. Simple values are settled by a switch on the tag; others are put to their class's method
 * procedure or, for script objects, to a method called through vm_call_method. value_to_number
 * reduces compound values with value_to_primitive, which can fall back on value_to_string, so even
 * a numeric conversion may run scripts. The integer conversions build on value_to_number and
 * differ in what they make of infinity.
 */
#include "engine/vm/convert.h"

#include <cmath>
#include <cstring>

#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/number_text.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

void value_static_ascii(ScriptVM* vm, ScriptValue* out, const char16_t* text) {
    uint32_t n = 0;
    while (text[n]) n++;
    string_make_static(out, vm, text, n);
}

int64_t double_to_int64(double d) {
    // The test is negated so that NaN, for which both comparisons are false, is caught as well.
    // The upper bound is excluded because 2^63 does not fit in an int64_t, while -2^63 does.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return (int64_t)d;
}

void value_format_primitive(ScriptVM* vm, const ScriptValue& value, ScriptValue* out) {
    char text[kNumberTextMax];
    switch (value.tag) {
    case TagBoolean: value_static_ascii(vm, out, value.u.b ? u"true" : u"false"); return;
    case TagInteger: number_format_int(value.u.i, text); break;
    case TagDouble: number_format_g(value.u.d, text); break;
    case TagNaN: value_static_ascii(vm, out, u"NaN"); return;
    case TagString: *out = value; return;
    default: value_static_ascii(vm, out, u"unknown"); return;
    }
    string_from_cstr(vm, out, text);
}

// Asks a class's method procedure; answers 1 when it handled the method.
static int ask_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* out) {
    // The procedure gets an argument vector holding just the count 0, and *out starts as undefined
    // in case it writes nothing.
    if (!cls || !cls->method) return 0;
    ScriptValue args[1] = {value_int(0)};
    *out = value_undefined();
    return cls->method(vm, cls, instance, atom, out, args);
}

// Calls a script-visible method with no arguments through a host entry.
static int call_method0(ScriptVM* vm, const ScriptValue& receiver, uint32_t atom, ScriptValue* out) {
    ScriptValue args[1] = {value_int(0)};
    // The atom is passed by name because vm_call_method interns it again. The result is copied out
    // at once, since the next host entry clears vm->result; it is copied after a failed call too,
    // so callers test the answer first.
    int ok = vm_call_method(vm, receiver, atom_name(vm, atom), 1, args);
    *out = vm->result;
    return ok;
}

void value_to_string(ScriptVM* vm, const ScriptValue& value, ScriptValue* out) {
    // Arrays holding themselves, toString methods calling ToString: every
    // level that can recurse is counted.
    NestingGuard guard(vm);
    switch (value.tag) {
    case TagUndefined: value_static_ascii(vm, out, u"undefined"); return;
    case TagNull: value_static_ascii(vm, out, u"null"); return;
    case TagBoolean: case TagInteger: case TagString: case TagDouble: case TagArray: case TagFunction:
    case TagNaN: {
        // The class's answer counts only if it is a string. Otherwise the built-in text is used:
        // the integer 12 becomes "12", an array or function "object".
        ScriptValue self = value;
        if (ask_method(vm, vm->type_classes[value.tag], &self, vm->atom_to_string, out) && out->tag == TagString)
            return;
        if (value.tag == TagArray || value.tag == TagFunction) value_static_ascii(vm, out, u"object");
        else value_format_primitive(vm, value, out);
        return;
    }
    case TagObject: {
        ScriptValue result;
        // A script object answers through its toString method. A failed call or a result that is
        // not a string gives "object".
        if (call_method0(vm, value, vm->atom_to_string, &result) && result.tag == TagString) *out = result;
        else value_static_ascii(vm, out, u"object");
        return;
    }
    case TagAtom: {
        const char* name = atom_name(vm, value.u.atom);
        string_from_ansi(vm, out, name, strlen(name));
        return;
    }
    case TagHostObject:
        if (ask_method(vm, value.u.h->descriptor, value.u.h->instance, vm->atom_to_string, out)) return;
        value_static_ascii(vm, out, u"object");
        return;
    default: value_static_ascii(vm, out, u"unknown"); return;
    }
}

// Characters that, standing right after the integer digits, send the whole text to the floating
// point reader.
static bool is_float_continuation(char16_t c) { return c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

void string_to_number(const char16_t* text, uint32_t length, ScriptValue* out) {
    // Empty text counts as the integer 0, not as NaN.
    if (length == 0) {
        *out = value_int(0);
        return;
    }
    size_t end = 0;
    double d = 0;
    // The parser's value is taken from i when it reports ParseInteger and from d for the other
    // kinds that found digits.
    int64_t i = 0;
    int kind = string_parse_integer_n(text, length, &end, 0, &d, &i);
    // For "12.5" the integer parser stops at end = 2 on the point, so the text is read again from
    // the start as the double 12.5. An integer followed by some other character, as in "12px",
    // keeps the integer 12.
    if (kind == ParseNoDigits || (kind == ParseInteger && end < length && is_float_continuation(text[end]))) {
        double f;
        *out = number_read_double(text, length, &f) ? value_double(f) : value_nan();
        // Text that did start with digits but that the double reader refuses becomes the double 0;
        // text without digits stays NaN.
        if (kind != ParseNoDigits && out->tag == TagNaN) *out = value_double(0);
        return;
    }
    *out = kind == ParseInteger ? value_int(i) : value_double(d);
}

void value_to_number(ScriptVM* vm, const ScriptValue& value, ScriptValue* out) {
    switch (value.tag) {
    case TagNull: *out = value_int(0); return;
    case TagBoolean: *out = value_int(value.u.b ? 1 : 0); return;
    case TagInteger: case TagDouble: case TagNaN: *out = value; return;
    case TagString: string_to_number(value.u.s->text, value.u.s->length, out); return;
    case TagArray: case TagObject: case TagHostObject: case TagFunction: {
        ScriptValue primitive;
        value_to_primitive(vm, value, &primitive, kHintNumber);
        // A host object's valueOf answer arrives here as its class gave it, so it may not be a
        // primitive. Testing it also bounds the recursion: the call below gets only primitives. An
        // object whose valueOf returns "12" ends as the integer 12.
        if (!value_is_primitive(primitive)) {
            *out = value_nan();
            return;
        }
        value_to_number(vm, primitive, out);
        return;
    }
    default: *out = value_nan(); return;
    }
}

int64_t value_to_int64(ScriptVM* vm, const ScriptValue& value) {
    ScriptValue n;
    value_to_number(vm, value, &n);
    if (n.tag == TagInteger) return n.u.i;
    // Infinity is caught first and gives 0. Other doubles lose their fraction, so -2.9 gives -2,
    // and finite values beyond 64 bits give INT64_MIN.
    if (n.tag == TagDouble) return std::isinf(n.u.d) ? 0 : double_to_int64(n.u.d);
    return 0;
}

// Keeps the low 32 bits: 4294967297 gives 1 and 2147483648 gives -2147483648.
int32_t value_to_int32(ScriptVM* vm, const ScriptValue& value) { return (int32_t)(uint32_t)value_to_int64(vm, value); }

// Unlike value_to_int64, this turns an infinite double into INT64_MIN. Values of other types are
// converted to a number first, and the function calls itself only with an integer or a double, so
// it goes one level deep.
int64_t value_as_int64(ScriptVM* vm, const ScriptValue& value) {
    switch (value.tag) {
    case TagInteger: return value.u.i;
    case TagDouble: return double_to_int64(value.u.d);
    case TagNaN: return 0;
    default: {
        ScriptValue n;
        value_to_number(vm, value, &n);
        if (n.tag != TagInteger && n.tag != TagDouble) return 0;
        return value_as_int64(vm, n);
    }
    }
}

int value_to_boolean(ScriptVM*, const ScriptValue& value) {
    switch (value.tag) {
    case TagBoolean: return value.u.b != 0;
    case TagInteger: return value.u.i != 0;
    // Only the length counts, so the string "0" is true.
    case TagString: return value.u.s->length > 0;
    case TagDouble: return value.u.d != 0;
    // Compound values are true even when empty, and none of their methods is called.
    case TagArray: case TagObject: case TagHostObject: case TagFunction: return 1;
    default: return 0;
    }
}

[[noreturn]] static void cannot_convert(ScriptVM* vm) { vm_raise_message(vm, "Can't convert to primitive type"); }

void value_to_primitive(ScriptVM* vm, const ScriptValue& value, ScriptValue* out, int hint) {
    if (value_is_primitive(value)) {
        *out = value;
        return;
    }
    switch (value.tag) {
    case TagObject: {
        ScriptValue result;
        // The string hint tries toString before valueOf; any other hint starts with valueOf. A
        // failed call or an answer that is not a primitive moves on to the next step, and
        // value_to_string at the end gives a string in any case.
        if (hint == kHintString && call_method0(vm, value, vm->atom_to_string, &result) && value_is_primitive(result)) {
            *out = result;
            return;
        }
        if (call_method0(vm, value, vm->atom_value_of, &result) && value_is_primitive(result)) {
            *out = result;
            return;
        }
        value_to_string(vm, value, out);
        return;
    }
    case TagArray: case TagFunction: value_to_string(vm, value, out); return;
    case TagHostObject: {
        // The instance is read for each question: the first one may run a
        // script that releases it.
        HostObject* h = value.u.h;
        ClassDescriptor* cls = h->descriptor;
        // A class without a method procedure cannot be asked, so the conversion raises an error
        // even under the number hint.
        if (!cls || !cls->method) cannot_convert(vm);
        // Under the string hint, two refusals raise an error. Under the number hint, a refused
        // valueOf falls back on value_to_string, which has "object" as its last resort.
        if (hint == kHintString) {
            if (ask_method(vm, cls, h->instance, vm->atom_to_string, out)) return;
            if (ask_method(vm, cls, h->instance, vm->atom_value_of, out)) return;
            cannot_convert(vm);
        }
        if (ask_method(vm, cls, h->instance, vm->atom_value_of, out)) return;
        value_to_string(vm, value, out);
        return;
    }
    default: cannot_convert(vm);
    }
}

void value_to_object(ScriptVM* vm, const ScriptValue& value, ScriptValue* out) {
    switch (value.tag) {
    case TagBoolean: case TagInteger: case TagDouble: case TagArray: case TagObject: case TagHostObject:
    case TagFunction: case TagNaN:
        *out = value;
        return;
    // Other accepted values are handed back as they are, without a wrapper; a string is built anew
    // from its text. Undefined and null reach the default case and raise an error.
    case TagString: string_make_copy(out, value.u.s->length, vm, value.u.s->text); return;
    default: vm_raise_message(vm, "Can't convert to object");
    }
}

int value_is_instance_of(const ScriptValue& value, ScriptVM* vm, const char* class_name) {
    if (value.tag != TagHostObject) return 0;
    ClassDescriptor* cls = class_registered(vm, class_name);
    // The descriptor must be the very one registered under the name; no prototype chain is
    // followed. An unregistered name answers 0.
    return cls && value.u.h->descriptor == cls ? 1 : 0;
}

void value_typeof(ScriptVM* vm, const ScriptValue& value, ScriptValue* out) {
    const char16_t* text;
    switch (value.tag) {
    case TagUndefined: text = u"undefined"; break;
    // Null and arrays are reported as "object", and NaN as "number" although it has a tag of its
    // own.
    case TagNull: case TagArray: case TagObject: case TagHostObject: text = u"object"; break;
    case TagBoolean: text = u"boolean"; break;
    case TagInteger: case TagDouble: case TagNaN: text = u"number"; break;
    case TagString: text = u"string"; break;
    case TagFunction: text = u"function"; break;
    default: text = u""; break;
    }
    value_static_ascii(vm, out, text);
}
