// Classes: descriptors of procedures that serve built-in and host values.
#pragma once

#include "engine/vm/heap.h"
#include "engine/vm/vm.h"

// ProcArgs: args[0] holds the argument count n as an integer, args[1..n]
// the arguments. Every cell count passed to the engine counts args[0] too.
typedef void (*ClassCallProc)(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result,
                              ScriptValue* args);
typedef int (*ClassMethodProc)(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom,
                               ScriptValue* result, ScriptValue* args);
typedef int (*ClassPropertyProc)(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                                 ScriptValue* value);
typedef void (*ClassNewProc)(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result);
typedef void (*ClassDeleteProc)(ClassDescriptor* cls, void* instance);
typedef void (*ClassMarkProc)(ClassDescriptor* cls, void* instance);
typedef void (*ClassDataFreeProc)(void* data);

// "instance" is the host object's instance data (null for the class object),
// or, for a value served by a per-type class, a pointer to the value itself.
struct ClassDescriptor {
    HeapFinalizer finalizer;  // class_finalize
    ClassCallProc call;
    ClassMethodProc method;
    ClassPropertyProc property;
    ClassNewProc construct;
    ClassDeleteProc destroy;
    ClassMarkProc mark;
    void* class_data;
    ClassDataFreeProc free_class_data;
    ScriptObject* prototype;
    ScriptVM* vm;  // for mark procedures (heap_mark_value needs the context)
};

struct HostObject {
    HeapFinalizer finalizer;  // host_object_finalize
    ClassDescriptor* descriptor;
    void* instance;
    ScriptObject* properties;  // only with instance data: __proto__ is the class prototype
};

ClassDescriptor* class_define(ScriptVM* vm);
void class_bind(ScriptVM* vm, ScriptValue* out, ClassDescriptor* cls, void* instance);
// Binds the class object into the global of that name and records the
// descriptor as the class of that name (value_is_instance_of, pinning).
void class_bind_global(ScriptVM* vm, ClassDescriptor* cls, const char* name);
// Records the class for a per-type slot (tags) and pins it.
void class_set_type(ScriptVM* vm, ClassDescriptor* cls, ValueType tag);
void host_object_finalize(void* block);
void class_finalize(void* descriptor);
void class_register_all(ScriptVM* vm);
// The descriptor registered under a global name, or null.
ClassDescriptor* class_registered(ScriptVM* vm, const char* name);

// Interns member names; the table (kept as class data) is freed with vm_free.
uint32_t* class_intern_members(ScriptVM* vm, ClassDescriptor* cls, const char* const* names, size_t count);

// Shared procedures.
void HostObject_NewEmpty(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result);
void HostObject_CallEmpty(ScriptVM* vm, ClassDescriptor* cls, void* instance, ScriptValue* result, ScriptValue* args);
int vm_default_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                        ScriptValue* value);
void HostObject_FreeData(ClassDescriptor* cls, void* instance);

// The argument count of a ProcArgs vector and argument k (1-based), undefined
// when absent.
inline int64_t proc_arg_count(const ScriptValue* args) { return args && args[0].tag == TagInteger ? args[0].u.i : 0; }
inline ScriptValue proc_arg(const ScriptValue* args, int64_t k) {
    return k >= 1 && k <= proc_arg_count(args) ? args[k] : value_undefined();
}
