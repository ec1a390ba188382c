// The Boolean class: the per-type class of booleans.
#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"

// Answers toString and valueOf for boolean values and converts a value to a primitive boolean when
// the class is called or constructed. Both ways of creating one share Boolean_construct, which
// gives false without an argument. A null instance means that the class object itself is the
// receiver.
static int Boolean_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                          ScriptValue*)
{
    const ScriptValue* self = (const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        if (!self) value_static_ascii(vm, result, u"[type Function]");
        else value_static_ascii(vm, result, value_to_boolean(vm, *self) ? u"true" : u"false");
        return 1;
    }
    // A boolean answers itself; the class object answers through class_object_of, which makes a
    // new one if the global has been replaced.
    if (atom == vm->atom_value_of) {
        if (self) *result = *self;
        else class_object_of(vm, cls, "Boolean", result);
        return 1;
    }
    return 0;
}

// `new Boolean(x)` gives the primitive boolean, as the call does.
static void Boolean_construct(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(proc_arg_count(args) > 0 && value_to_boolean(vm, args[1]));
}

static void Boolean_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Boolean_construct(vm, cls, args, result);
}

void Boolean_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Boolean_call;
    cls->method = Boolean_method;
    cls->property = vm_default_property;
    cls->construct = Boolean_construct;
    class_bind_global(vm, cls, "Boolean");
    class_set_type(vm, cls, TagBoolean);
}
