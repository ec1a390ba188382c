// The core classes Array, Boolean, Function, Number, String and Object in
// their first, minimal form: the per-type descriptors with toString and
// valueOf and the two constructors the code generator relies on.
#include "engine/corelib/corelib.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/function.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"

// Gives the core types their descriptors, each with a method procedure that answers toString and
// valueOf and returns 0 for other atoms. The register functions pass their procedures to
// define_core, which binds the global name, and then attach the descriptor to one or more value
// tags. Only Array and Object get a construct procedure. In the method procedures a null instance,
// meaning no receiver value, counts as not handled.
static int primitive_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                            ScriptValue*) {
    if (!instance) return 0;
    const ScriptValue& self = *(const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        value_format_primitive(vm, self, result);
        return 1;
    }
    if (atom == vm->atom_value_of) {
        *result = self;
        return 1;
    }
    return 0;
}

static void join_elements(ScriptVM* vm, const ScriptValue& array, ScriptValue* result) {
    TemporaryRoots roots(vm);
    // The result is both the accumulator and the only reference to the text so far, so it is
    // rooted while further strings are allocated. It must hold a string before the loop, because
    // the first concatenation reads it.
    roots.add(result);
    value_static_ascii(vm, result, u"");
    ScriptValue comma;
    value_static_ascii(vm, &comma, u",");
    uint64_t length = array.u.a->length;
    for (uint64_t i = 0; i < length; i++) {
        // The comma goes out before the hole test, so empty positions still count: 1, a hole and 3
        // give "1,,3".
        if (i) string_concat(vm, result, result->u.s, comma.u.s);
        ScriptValue* cell = array_lookup(vm, array, i);
        // Holes, undefined and null add no text of their own.
        if (!cell || cell->tag == TagUndefined || cell->tag == TagNull) continue;
        ScriptValue text;
        value_to_string(vm, *cell, &text);
        string_concat(vm, result, result->u.s, text.u.s);
    }
}

static int array_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                        ScriptValue*) {
    if (!instance) return 0;
    const ScriptValue& self = *(const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        join_elements(vm, self, result);
        return 1;
    }
    if (atom == vm->atom_value_of) {
        *result = self;
        return 1;
    }
    return 0;
}

static int function_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                           ScriptValue*) {
    if (!instance) return 0;
    const ScriptValue& self = *(const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"function");
        return 1;
    }
    if (atom == vm->atom_value_of) {
        *result = self;
        return 1;
    }
    return 0;
}

static int object_method(ScriptVM* vm, ClassDescriptor*, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue*) {
    if (!instance) return 0;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Object]");
        return 1;
    }
    if (atom == vm->atom_value_of) {
        *result = *(const ScriptValue*)instance;
        return 1;
    }
    return 0;
}

static void object_new_proc(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result) {
    *result = value_object(object_new_with_proto(vm, cls->prototype));
}

// Array literals pass minus the element count.
static void array_new_proc(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result) {
    int64_t n = proc_arg_count(args);
    // Only the size of the count matters here, so a single integer is stored as an element whether
    // or not the call comes from a literal.
    if (n < 0) n = -n;
    array_new(result, vm, 0);
    for (int64_t i = 0; i < n; i++) array_add_element(vm, *result, args[i + 1], (uint64_t)i);
    // Set after the elements are added, and also right for n = 0, where the loop adds nothing.
    result->u.a->length = (uint64_t)n;
}

static ClassDescriptor* define_core(ScriptVM* vm, const char* name, ClassMethodProc method, ClassNewProc construct) {
    ClassDescriptor* cls = class_define(vm);
    cls->method = method;
    // Property access gets the engine's default handling, so these classes add no properties of
    // their own here.
    cls->property = vm_default_property;
    cls->construct = construct;
    class_bind_global(vm, cls, name);
    return cls;
}

void Array_Register(ScriptVM* vm) {
    class_set_type(vm, define_core(vm, "Array", array_method, array_new_proc), TagArray);
}
void Boolean_Register(ScriptVM* vm) {
    // No construct procedure is given: the class only serves existing values.
    class_set_type(vm, define_core(vm, "Boolean", primitive_method, nullptr), TagBoolean);
}
void Function_Register(ScriptVM* vm) {
    class_set_type(vm, define_core(vm, "Function", function_method, nullptr), TagFunction);
}
void Number_Register(ScriptVM* vm) {
    // Integers, doubles and NaN have separate tags but share one descriptor, so a method lookup
    // gives the same answer for all three.
    ClassDescriptor* cls = define_core(vm, "Number", primitive_method, nullptr);
    class_set_type(vm, cls, TagInteger);
    class_set_type(vm, cls, TagDouble);
    class_set_type(vm, cls, TagNaN);
}
void String_Register(ScriptVM* vm) {
    class_set_type(vm, define_core(vm, "String", primitive_method, nullptr), TagString);
}
void Object_Register(ScriptVM* vm) {
    class_set_type(vm, define_core(vm, "Object", object_method, object_new_proc), TagObject);
}
