/*
 * Reads and writes members of any tagged value. A plain object goes straight to the object lookup.
 * For the other tags a class is found first, from the host object's descriptor or from
 * vm->type_classes, and its property callback gets the first chance to answer. After that, reads
 * try the value's own property object and then the class prototype, while writes land only on an
 * existing property. The stack pointer and resume position are stored in the VM before a callback
 * runs.
 */
#include "engine/vm/property.h"

#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/function.h"
#include "engine/vm/object.h"
#include "engine/vm/vm.h"

// The range check comes first because the tag is used directly as an index. A tag in range can
// still have an empty slot, which also gives null.
ScriptObject* value_class_prototype(ScriptVM* vm, const ScriptValue& value) {
    if (value.tag < 0 || value.tag >= kTypeClassSlots) return nullptr;
    ClassDescriptor* cls = vm->type_classes[value.tag];
    return cls ? cls->prototype : nullptr;
}

// The slot is the address of the field inside the string, array or function record, so an object
// created here stays attached and later calls return the same one.
ScriptObject* value_own_properties(ScriptVM* vm, const ScriptValue& value, bool create) {
    ScriptObject** slot;
    switch (value.tag) {
    case TagString: slot = &value.u.s->prototype; break;
    case TagArray: slot = &value.u.a->prototype; break;
    case TagFunction: slot = &value.u.f->properties; break;
    default: return nullptr;
    }
    if (!*slot && create) *slot = object_new_with_proto(vm, value_class_prototype(vm, value));
    return *slot;
}

void value_replace_own_properties(const ScriptValue& value, ScriptObject* object) {
    switch (value.tag) {
    case TagString: value.u.s->prototype = object; break;
    case TagArray: value.u.a->prototype = object; break;
    case TagFunction: value.u.f->properties = object; break;
    default: break;
    }
}

// A host object without its own property object falls back on its descriptor's prototype, so a
// store through this result is seen by other objects of that descriptor.
static ScriptObject* host_properties(HostObject* h) {
    if (h->properties) return h->properties;
    return h->descriptor ? h->descriptor->prototype : nullptr;
}

int vm_get_property(ScriptVM* vm, const ScriptValue& value, uint32_t atom, ScriptValue* out, ScriptValue* sp,
                    const uint32_t* resume) {
    if (value.tag == TagObject) return object_get_property(vm, value.u.o, atom, out);
    if (value.tag == TagHostObject) {
        HostObject* h = value.u.h;
        vm->sp = sp;
        vm->resume_position = resume;
        ClassDescriptor* cls = h->descriptor;
        // The 0 marks a read, and vm_put_property passes 1 for a write. A non-zero answer ends the
        // lookup, so a callback can override even the atom_proto member.
        if (cls && cls->property && cls->property(vm, cls, h->instance, atom, 0, out)) return 1;
        ScriptObject* props = host_properties(h);
        if (atom == vm->atom_proto) {
            *out = props ? value_object(props) : value_null();
            return props != nullptr;
        }
        if (!props) {
            *out = value_undefined();
            return 0;
        }
        return object_get_property(vm, props, atom, out);
    }
    ClassDescriptor* cls = value.tag >= 0 && value.tag < kTypeClassSlots ? vm->type_classes[value.tag] : nullptr;
    if (!cls) {
        *out = value_undefined();
        return 0;
    }
    vm->sp = sp;
    vm->resume_position = resume;
    // The callback gets the address of a local copy as its instance, so the caller's value stays
    // as it was.
    ScriptValue self = value;
    if (cls->property && cls->property(vm, cls, &self, atom, 0, out)) return 1;
    bool has_own = value.tag == TagString || value.tag == TagArray || value.tag == TagFunction;
    // Reading atom_proto creates the own object if needed, so this read can allocate; ordinary
    // reads below pass create as false.
    if (atom == vm->atom_proto) {
        if (!has_own) {
            *out = value_undefined();
            return 0;
        }
        *out = value_object(value_own_properties(vm, value, true));
        return 1;
    }
    if (ScriptObject* own = has_own ? value_own_properties(vm, value, false) : nullptr) {
        if (object_get_property(vm, own, atom, out)) return 1;
    }
    if (cls->prototype) return object_get_property(vm, cls->prototype, atom, out);
    *out = value_undefined();
    return 0;
}

int vm_put_property(ScriptVM* vm, const ScriptValue& value, uint32_t atom, const ScriptValue& stored,
                    ScriptValue* sp, const uint32_t* resume) {
    if (value.tag == TagHostObject) {
        HostObject* h = value.u.h;
        vm->sp = sp;
        vm->resume_position = resume;
        ClassDescriptor* cls = h->descriptor;
        // The callback takes a writable pointer, so it works on a copy and the later steps still
        // store the original value.
        ScriptValue copy = stored;
        if (cls && cls->property && cls->property(vm, cls, h->instance, atom, 1, &copy)) return 1;
        if (atom == vm->atom_proto && stored.tag == TagObject) {
            // With an instance, only this object changes; without one, the descriptor's prototype
            // is replaced for all objects that fall back on it.
            if (h->instance) h->properties = stored.u.o;
            else if (cls) cls->prototype = stored.u.o;
            return 1;
        }
        ScriptObject* props = host_properties(h);
        if (props && object_has_property(vm, props, atom)) {
            object_put_property(vm, props, atom, stored);
            return 1;
        }
        return 0;
    }
    if (value.tag == TagObject) {
        if (!object_has_property(vm, value.u.o, atom)) return 0;
        object_put_property(vm, value.u.o, atom, stored);
        return 1;
    }
    ClassDescriptor* cls = value.tag >= 0 && value.tag < kTypeClassSlots ? vm->type_classes[value.tag] : nullptr;
    if (!cls) return 0;
    vm->sp = sp;
    vm->resume_position = resume;
    ScriptValue self = value, copy = stored;
    if (cls->property && cls->property(vm, cls, &self, atom, 1, &copy)) return 1;
    bool has_own = value.tag == TagString || value.tag == TagArray || value.tag == TagFunction;
    if (!has_own) return 0;
    if (atom == vm->atom_proto && stored.tag == TagObject) {
        value_replace_own_properties(value, stored.u.o);
        return 1;
    }
    // A store does not create the own object: a value that has none answers 0 and nothing is
    // written.
    ScriptObject* own = value_own_properties(vm, value, false);
    if (own && object_has_property(vm, own, atom)) {
        object_put_property(vm, own, atom, stored);
        return 1;
    }
    return 0;
}
