// The Object class: plain objects' toString, toSource and valueOf, and the
// Object constructor.
#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"

// Gives plain objects their built-in methods and turns Object(...) and new Object(...) into
// values. Object_Register ties the handlers to one class descriptor, through which they are
// reached. In Object_method a null instance means the class itself is asked, and an atom it
// doesn't know returns 0.
static int Object_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                         ScriptValue*)
{
    const ScriptValue* self = (const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, self ? u"[object Object]" : u"[type Function]");
        return 1;
    }
    if (atom == vm->atom_to_source) {
        if (self) *result = value_undefined();
        else value_static_ascii(vm, result, u"new Object()");
        return 1;
    }
    if (atom == vm->atom_value_of) {
        if (self) *result = *self;
        else class_object_of(vm, cls, "Object", result);
        return 1;
    }
    return 0;
}

static bool is_absent(const ScriptValue& v) { return v.tag == TagUndefined || v.tag == TagNull; }

// A plain empty object has no slots at all, not even a prototype link:
// its methods come from this class through the interpreter.
static void new_empty_object(ScriptVM* vm, ScriptValue* result)
{
    *result = value_object(object_new(vm));
}

static void Object_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    int64_t n = proc_arg_count(args);
    if (n == 0 || (n == 1 && is_absent(args[1]))) new_empty_object(vm, result);
    else value_to_object(vm, args[1], result);  // undefined or null among several raise
}

static void Object_construct(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    // Only the first argument counts here, unlike in Object_call: new Object(null, 1) still yields
    // an empty object. The count is tested first, so args[1] is read only when it was passed.
    if (proc_arg_count(args) == 0 || is_absent(args[1])) {
        new_empty_object(vm, result);
        return;
    }
    switch (args[1].tag) {
    case TagBoolean: case TagInteger: case TagDouble: case TagString: case TagArray: case TagHostObject:
    case TagFunction: case TagNaN:
        value_to_object(vm, args[1], result);
        return;
    // Undefined and null have already returned, so a plain object, for one, arrives here and is
    // passed through unconverted.
    default: *result = args[1]; return;
    }
}

void Object_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Object_call;
    cls->method = Object_method;
    cls->property = vm_default_property;
    cls->construct = Object_construct;
    class_bind_global(vm, cls, "Object");
    // Plain empty objects carry no prototype link, so this tie from their tag to the class stands
    // in for one.
    class_set_type(vm, cls, TagObject);
}
