/*
 * Carries calls from host code to script functions, class procedures and constructors. Each entry
 * point runs its work as a lambda under vm_host_entry, so looking up the target and calling it
 * belong to the same host entry. Function values go on to the vm->run_procedure hook, while host
 * objects and built-in values are served by the procedures of their ClassDescriptor, which write
 * into vm->result. An answer of 0 means the call did not complete.
 */
#include "engine/vm/calls.h"

#include <cstdio>
#include <cstring>

#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/object.h"
#include "engine/vm/vm.h"

static const char kUndefinedFunction[] = "Warning: call a undefined function";

static int run_function(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                        ScriptValue* args) {
    // The hook may be unset; the call then fails with the same message as a callee that is not
    // callable.
    if (!vm->run_procedure) {
        snprintf(vm->message, kVmMessageSize, "%s", kUndefinedFunction);
        return 0;
    }
    return vm->run_procedure(vm, this_value, callee, cells, args);
}

// The call itself, inside a host entry.
static int call_value_work(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                           ScriptValue* args) {
    if (callee.tag == TagFunction) return run_function(vm, this_value, callee, cells, args);
    // A host object is callable only if its class has a call procedure. That procedure returns
    // nothing, so the call counts as completed once it comes back.
    if (callee.tag == TagHostObject && callee.u.h->descriptor && callee.u.h->descriptor->call) {
        ClassDescriptor* cls = callee.u.h->descriptor;
        cls->call(vm, cls, callee.u.h->instance, &vm->result, args);
        return 1;
    }
    snprintf(vm->message, kVmMessageSize, "%s", kUndefinedFunction);
    return 0;
}

int vm_call_value(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                  ScriptValue* args) {
    // Both values are copied before the entry starts, because the entry clears vm->result and the
    // caller's references may point at that cell. A null this_value becomes the script's null.
    ScriptValue target = callee;
    ScriptValue self = this_value ? *this_value : value_null();
    return vm_host_entry(vm, true, true, [&] { return call_value_work(vm, &self, target, cells, args); });
}

int vm_call_global(ScriptVM* vm, const char* name, const ScriptValue* callee, uint32_t cells, ScriptValue* args) {
    ScriptValue target = value_undefined();
    return vm_host_entry(vm, true, true, [&] {
        // A name takes precedence over callee. With neither, target stays undefined and the call
        // ends in the undefined function warning.
        if (name) target = vm_global(vm, name);
        else if (callee) target = *callee;
        ScriptValue self = value_null();
        return call_value_work(vm, &self, target, cells, args);
    });
}

static int unknown_method(ScriptVM* vm, const char* method) {
    snprintf(vm->message, kVmMessageSize, "Warning: unknown method \"%s\"", method);
    return 0;
}

static int ask_class(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* args) {
    return cls && cls->method && cls->method(vm, cls, instance, atom, &vm->result, args);
}

int vm_call_method(ScriptVM* vm, const ScriptValue& receiver, const char* method, uint32_t cells, ScriptValue* args) {
    ScriptValue self = receiver;
    return vm_host_entry(vm, true, true, [&] {
        uint32_t atom = atom_intern(vm, method);
        if (self.tag == TagHostObject) {
            if (ask_class(vm, self.u.h->descriptor, self.u.h->instance, atom, args)) return 1;
            return unknown_method(vm, method);
        }
        if (self.tag == TagObject) {
            ScriptValue found;
            // A property found on the object hides the class for TagObject: if toString holds 5,
            // the call fails as an unknown method and the class is not asked.
            if (object_get_property(vm, self.u.o, atom, &found)) {
                if (found.tag != TagFunction) return unknown_method(vm, method);
                return run_function(vm, &self, found, cells, args);
            }
            if (ask_class(vm, vm->type_classes[TagObject], &self, atom, args)) return 1;
            return unknown_method(vm, method);
        }
        // The tag is an index into type_classes, so it is range checked first. A tag outside the
        // table leaves cls null, which ask_class answers with 0.
        ClassDescriptor* cls = self.tag >= 0 && self.tag < kTypeClassSlots ? vm->type_classes[self.tag] : nullptr;
        if (ask_class(vm, cls, &self, atom, args)) return 1;
        return unknown_method(vm, method);
    });
}

int vm_construct(ScriptVM* vm, const char* class_name, ScriptValue* args) {
    return vm_host_entry(vm, true, true, [&] {
        ScriptValue cls_value = vm_global(vm, class_name);
        // These two refusals return 0 without writing vm->message.
        if (cls_value.tag != TagHostObject) return 0;
        ClassDescriptor* cls = cls_value.u.h->descriptor;
        if (!cls || !cls->construct) return 0;
        // Null args are replaced by a lone count cell of 0, so the constructor sees a call without
        // arguments.
        ScriptValue empty[1] = {value_int(0)};
        cls->construct(vm, cls, args ? args : empty, &vm->result);
        return 1;
    });
}
