/*
 * Creates class descriptors, ties them to host objects and globals, and keeps the tables through
 * which a value or a name finds its class. A descriptor from class_define is wrapped in a
 * HostObject by class_bind; class_bind_global and class_set_type also pin it and record it by name
 * or by type tag. Descriptors and host objects are heap blocks carrying a finalizer, which
 * releases the class data or the instance when the block dies.
 */
#include "engine/vm/class.h"

#include <cstring>

#include "engine/vm/error.h"
#include "engine/vm/object.h"

// The reserve grows ahead of the count: at 16 classes with room for 16 it asks for 48, so most
// definitions do not reallocate.
ClassDescriptor* class_define(ScriptVM* vm) {
    // The sweep defers descriptors' finalizers in dying_classes and must not
    // allocate: keep room for every descriptor there could be.
    if (vm->dying_classes.capacity() <= vm->class_count) vm->dying_classes.reserve(2 * (size_t)vm->class_count + 16);
    ClassDescriptor* cls = (ClassDescriptor*)heap_alloc_destroyable(vm, sizeof(ClassDescriptor));
    vm->class_count++;
    cls->finalizer = class_finalize;
    cls->vm = vm;
    cls->prototype = object_new_with_proto(vm, nullptr);
    return cls;
}

void class_bind(ScriptVM* vm, ScriptValue* out, ClassDescriptor* cls, void* instance) {
    HostObject* h = (HostObject*)heap_alloc_destroyable(vm, sizeof(HostObject));
    h->finalizer = host_object_finalize;
    h->descriptor = cls;
    *out = value_host(h);
    if (instance) {
        // The instance is attached after the property object exists, so a
        // failing allocation cannot leave a half-bound instance to delete.
        TemporaryRoots roots(vm);
        // Making the property object allocates and may collect; the root keeps the new host object
        // alive meanwhile.
        roots.add(out);
        h->properties = object_new_with_proto(vm, cls->prototype);
        h->instance = instance;
    }
}

// Registered classes stay alive with their prototypes whatever happens to
// the globals that name them (a script may assign String = null).
static void pin(ScriptVM* vm, ClassDescriptor* cls) {
    // Pinning the same class again adds nothing, so it can be bound under several names and tags.
    for (ClassDescriptor* c : vm->registered_classes)
        if (c == cls) return;
    vm->registered_classes.push_back(cls);
}

void class_bind_global(ScriptVM* vm, ClassDescriptor* cls, const char* name) {
    pin(vm, cls);
    uint32_t atom = atom_intern(vm, name);
    ScriptValue object;
    class_bind(vm, &object, cls, nullptr);
    vm->globals[atom] = object;
    // Binding a name again replaces its descriptor in place, which keeps one entry per atom. The
    // earlier class stays pinned.
    for (auto& entry : vm->class_names) {
        if (entry.first == atom) {
            entry.second = cls;
            return;
        }
    }
    vm->class_names.emplace_back(atom, cls);
}

void class_set_type(ScriptVM* vm, ClassDescriptor* cls, ValueType tag) {
    pin(vm, cls);
    // A tag outside the table is ignored, though the class has been pinned by then.
    if (tag >= 0 && (int)tag < (int)kTypeClassSlots) vm->type_classes[tag] = cls;
}

ClassDescriptor* class_registered(ScriptVM* vm, const char* name) {
    // Walks the atom chain instead of interning, so asking for an unknown name creates no atom.
    // The low 8 bits of the hash pick the chain: 0x1234 leads to chain 0x34.
    for (AtomEntry* e = vm->atom_chains[string_hash(name, strlen(name)) & 0xFF]; e; e = e->next) {
        if (strcmp(e->name, name) != 0) continue;
        for (auto& entry : vm->class_names)
            if (entry.first == e->number) return entry.second;
        return nullptr;
    }
    return nullptr;
}

void host_object_finalize(void* block) {
    HostObject* h = (HostObject*)block;
    // This runs for class objects too, whose instance is null, so a destroy procedure must accept
    // null.
    if (h->descriptor && h->descriptor->destroy) h->descriptor->destroy(h->descriptor, h->instance);
    h->instance = nullptr;
}

void class_finalize(void* descriptor) {
    ClassDescriptor* cls = (ClassDescriptor*)descriptor;
    if (cls->free_class_data && cls->class_data) cls->free_class_data(cls->class_data);
    cls->class_data = nullptr;
}

void class_register_all(ScriptVM* vm) {
    for (size_t i = 0; i < vm->registrars.count; i++) vm->registrars.registrars[i](vm);
}

uint32_t* class_intern_members(ScriptVM* vm, ClassDescriptor* cls, const char* const* names, size_t count) {
    // At least one element is requested, so an empty name list does not ask for a block of size
    // zero.
    uint32_t* atoms = (uint32_t*)vm_calloc(vm, count ? count : 1, sizeof(uint32_t));
    // Attached before the names are interned: if interning fails, class_finalize can still free
    // the table.
    cls->class_data = atoms;
    cls->free_class_data = vm_free;
    for (size_t i = 0; i < count; i++) atoms[i] = atom_intern(vm, names[i]);
    return atoms;
}

void HostObject_NewEmpty(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result) {
    class_bind(vm, result, cls, nullptr);
}

void HostObject_CallEmpty(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*) {
    class_bind(vm, result, cls, nullptr);
}

// A read gives undefined and a store leaves the value alone; both answer 0.
int vm_default_property(ScriptVM*, ClassDescriptor*, void*, uint32_t, int set, ScriptValue* value) {
    if (!set) *value = value_undefined();
    return 0;
}

void HostObject_FreeData(ClassDescriptor*, void* instance) { vm_free(instance); }
