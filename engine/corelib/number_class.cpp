// The Number class: the per-type class of integers, doubles and NaN.
#include <cmath>

#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/corelib/number_format.h"
#include "engine/vm/convert.h"
#include "engine/vm/number_text.h"

namespace {

// Gives integers, doubles and NaN their shared script class: text conversion, formatting,
// truncation to integer and the numeric constants. Number_Register interns the member names and
// attaches the class to the three number tags. Number_method then receives the value through its
// instance pointer, or null when the class itself is the target. Text takes one of two paths:
// number_to_text for plain conversion, or number_format_value, which hands the raw 64 bits to
// number_format.
enum NumberMember {
    NUMBER_MAX_VALUE, NUMBER_MIN_VALUE, NUMBER_NAN, NUMBER_NEGATIVE_INFINITY, NUMBER_POSITIVE_INFINITY,
    NUMBER_TO_INTEGER, NUMBER_FORMAT,
    NUMBER_COUNT
};

// The order must match NumberMember. The constants come first, which lets Number_property accept
// them with a single range test.
const char* const member_names[NUMBER_COUNT] = {
    "MAX_VALUE", "MIN_VALUE", "NaN", "NEGATIVE_INFINITY", "POSITIVE_INFINITY", "toInteger", "format",
};

}  // namespace

// Number text is ASCII: copied unit by unit, no code-page conversion.
static void set_ascii(ScriptVM* vm, ScriptValue* out, const char* text, size_t n)
{
    // The string is created without source text and its units are filled in below.
    string_make_copy(out, (uint32_t)n, vm, nullptr);
    for (size_t i = 0; i < n; ++i) out->u.s->text[i] = (char16_t)(unsigned char)text[i];
}

// The engine's conversions reach this for every number they print.
static void number_to_text(ScriptVM* vm, const ScriptValue& value, const ScriptValue& radix, ScriptValue* out)
{
    char text[kNumberTextMax];
    if (value.tag == TagInteger) {
        // A radix counts only for integers and only when it is itself an integer. 255 with radix
        // 16 gives "ff"; a radix outside 2 to 36 falls back to decimal inside
        // number_integer_to_text.
        if (radix.tag == TagInteger && (int32_t)radix.u.i != 10) {
            with_native_memory(vm, [&] { set_text(vm, out, number_integer_to_text(value.u.i, (int32_t)radix.u.i)); });
            return;
        }
        set_ascii(vm, out, text, number_format_int(value.u.i, text));
    } else if (value.tag == TagDouble) {
        // Doubles are printed in decimal whatever radix was passed.
        set_ascii(vm, out, text, number_format_g(value.u.d, text));
    } else {
        value_static_ascii(vm, out, u"NaN");
    }
}

static void number_format_value(ScriptVM* vm, const ScriptValue& self, const ScriptValue& fmt, ScriptValue* out)
{
    // Without a format string the result is the ordinary string conversion.
    if (fmt.tag != TagString) {
        value_to_string(vm, self, out);
        return;
    }
    // A value tagged NaN has no payload to format, so it is answered before the bits are taken.
    if (self.tag != TagInteger && self.tag != TagDouble) {
        value_static_ascii(vm, out, u"NaN");
        return;
    }
    // The bits are passed on but not the tag, so the conversion letter in the format decides how
    // they are read: %lld suits an integer, %f a double.
    uint64_t bits = self.tag == TagInteger ? number_payload_of_integer(self.u.i) : number_payload_of_double(self.u.d);
    with_native_memory(vm, [&] { set_text(vm, out, number_format(fmt.u.s->text, fmt.u.s->length, bits)); });
}

static int Number_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue* args)
{
    // Null when the method is called on the class rather than on a number, so the branches below
    // test it before use.
    const ScriptValue* self = (const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        if (self) number_to_text(vm, *self, proc_arg(args, 1), result);
        else value_static_ascii(vm, result, u"[type Function]");
        return 1;
    }
    if (atom == vm->atom_value_of) {
        if (self) *result = *self;
        else class_object_of(vm, cls, "Number", result);
        return 1;
    }
    int member = class_member_index(cls, atom, NUMBER_COUNT);
    // NaN in either form, and a call on the class itself, give NaN instead of reaching the integer
    // conversion.
    if (member == NUMBER_TO_INTEGER) {
        if (self && self->tag == TagInteger) *result = *self;
        else if (self && self->tag == TagDouble && !std::isnan(self->u.d)) *result = value_int(double_to_int64(self->u.d));
        else *result = value_nan();
        return 1;
    }
    if (member == NUMBER_FORMAT) {
        if (self) number_format_value(vm, *self, proc_arg(args, 1), result);
        else value_static_ascii(vm, result, u"NaN");
        return 1;
    }
    // The constants' names also end up here, as they are properties and not methods.
    return 0;
}

static int Number_property(ScriptVM*, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, NUMBER_COUNT);
    // This rejects unknown names, for which member is negative, as well as the two methods.
    if (member < 0 || member > NUMBER_POSITIVE_INFINITY) return 0;
    if (set) return 1;  // the constants are read only: the store is accepted and ignored
    switch (member) {
    case NUMBER_MAX_VALUE: *value = value_double(1.7976931348623157e308); break;
    // The smallest normal positive double; subnormal values lie below it.
    case NUMBER_MIN_VALUE: *value = value_double(2.2250738585072014e-308); break;
    case NUMBER_NAN: *value = value_nan(); break;
    case NUMBER_NEGATIVE_INFINITY: *value = value_double(-INFINITY); break;
    default: *value = value_double(INFINITY); break;
    }
    return 1;
}

static void Number_construct(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    // No argument gives the integer 0, whereas an explicit argument goes through the general
    // conversion and may give NaN.
    if (proc_arg_count(args) == 0) *result = value_int(0);
    else value_to_number(vm, args[1], result);
}

static void Number_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    // Calling Number and constructing one give the same plain number value, not a separate object.
    Number_construct(vm, cls, args, result);
}

void Number_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Number_call;
    cls->method = Number_method;
    cls->property = Number_property;
    cls->construct = Number_construct;
    class_intern_members(vm, cls, member_names, NUMBER_COUNT);
    class_bind_global(vm, cls, "Number");
    // The three tags share one class, so a number keeps the same methods when arithmetic changes
    // its representation.
    class_set_type(vm, cls, TagInteger);
    class_set_type(vm, cls, TagDouble);
    class_set_type(vm, cls, TagNaN);
}
