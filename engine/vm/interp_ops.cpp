/*
 * Carries out element and member access, key enumeration, deletion and with-list growth by
 * branching on the tag of the container value. A string key on a host object is turned into an
 * atom and handed on to the member functions, so both forms of access reach the same properties.
 * Where a key or type does not fit, the code here leaves the result undefined or drops the store,
 * in many cases with a warning, while a string store past the heap limit raises out of memory.
 */
#include "engine/vm/interp_ops.h"

#include <cstring>

#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/object.h"
#include "engine/vm/property.h"
#include "engine/vm/string.h"

static const char kInvalidIndex[] = "Warning: invalid index for operator []";

// Growth makes a new block, so the caller must keep the returned pointer in place of the one it
// passed. A null list starts with room for 4 items, and a full one doubles: the fifth append
// copies 4 items into a block of 8.
WithList* with_list_append(ScriptVM* vm, WithList* list, const ScriptValue& value) {
    if (!list || list->count == list->capacity) {
        uint32_t capacity = list ? list->capacity * 2 : 4;
        size_t bytes = offsetof(WithList, items) + (size_t)capacity * sizeof(ScriptValue);
        WithList* grown = (WithList*)heap_alloc(vm, bytes);
        grown->count = list ? list->count : 0;
        grown->capacity = capacity;
        if (list) memcpy(grown->items, list->items, list->count * sizeof(ScriptValue));
        list = grown;
    }
    list->items[list->count++] = value;
    return list;
}

// Reads value.u.h without looking at the tag, so callers must already know that the value is a
// host object. A class name that is not registered answers false.
static bool is_class(ScriptVM* vm, const ScriptValue& value, const char* name) {
    ClassDescriptor* cls = class_registered(vm, name);
    return cls && value.u.h->descriptor == cls;
}

// The array index of a key: integers and doubles, low 32 bits as unsigned.
static bool array_index(const ScriptValue& key, uint64_t* index) {
    // The cast wraps negative keys: -1 becomes 4294967295, which a load normally finds beyond the
    // length and a store takes as a very high index.
    if (key.tag == TagInteger) *index = (uint32_t)key.u.i;
    else if (key.tag == TagDouble) *index = (uint32_t)double_to_int64(key.u.d);
    else return false;
    return true;
}

// The converted text is a temporary native buffer owned here, so it has to be freed on the normal
// path and also when interning throws.
static uint32_t atom_of_string(ScriptVM* vm, const ScriptValue& key) {
    char* ansi = string_to_ansi(vm, key);
    uint32_t atom;
    try {
        atom = atom_intern(vm, ansi);
    } catch (...) {
        vm_free(ansi);
        throw;
    }
    vm_free(ansi);
    return atom;
}

static void load_host_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key, ScriptValue* out) {
    *out = value_undefined();
    if (is_class(vm, container, "ActiveXObject")) {
        // The first cell is the argument count and the 2 passed below counts that cell too, so
        // Item receives one argument, the key. If the call fails, out stays undefined.
        ScriptValue args[2] = {value_int(1), key};
        if (vm_call_method(vm, container, "Item", 2, args)) *out = vm->result;
        return;
    }
    if (key.tag == TagInteger && vm->struct_array_element && is_class(vm, container, "StructArray")) {
        vm->struct_array_element(vm, container.u.h, key.u.i, 0, out);
        return;
    }
    // An integer key that no branch above took leaves undefined without a warning; other
    // unsupported key types do warn.
    if (key.tag == TagString) interp_load_member(vm, container, atom_of_string(vm, key), out);
    else if (key.tag != TagInteger) vm_warn(vm, kInvalidIndex);
}

void interp_load_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key, ScriptValue* out) {
    *out = value_undefined();
    switch (container.tag) {
    case TagHostObject: load_host_element(vm, container, key, out); return;
    case TagObject:
        // An atom key goes straight to the named property, while other keys take the lookup by
        // value.
        if (key.tag == TagAtom) object_get_property(vm, container.u.o, key.u.atom, out);
        else object_get_by_key(vm, container.u.o, key, out);
        return;
    case TagArray: {
        uint64_t index;
        if (!array_index(key, &index)) {
            vm_warn(vm, kInvalidIndex);
            return;
        }
        // Reading past the end is not an error: out stays undefined and no warning is written. The
        // same holds for a hole, where array_lookup gives null.
        if (index >= container.u.a->length) return;
        if (ScriptValue* cell = array_lookup(vm, container, index)) *out = *cell;
        return;
    }
    case TagString: {
        const ScriptString* s = container.u.s;
        // An element of a string is its UTF-16 unit as an integer, not a one-character string:
        // index 1 of "abc" gives 98.
        if (key.tag == TagInteger && key.u.i >= 0 && (uint64_t)key.u.i < s->length) *out = value_int(s->text[key.u.i]);
        else vm_warn(vm, "Warning: string index out of range");
        return;
    }
    default: return;
    }
}

static void store_string_element(ScriptVM* vm, ScriptString* s, const ScriptValue& key, const ScriptValue& value) {
    if (s->flags & kStringStatic) {
        vm_warn(vm, "Warning: can't change a static string");
        return;
    }
    if (key.tag != TagInteger || key.u.i < 0) {
        vm_warn(vm, kInvalidIndex);
        return;
    }
    char16_t unit;
    // An integer keeps only its low 16 bits, and a string gives its first unit. An empty string
    // has no unit to give and falls through to the warning.
    if (value.tag == TagInteger) unit = (char16_t)value.u.i;
    else if (value.tag == TagString && value.u.s->length > 0) unit = value.u.s->text[0];
    else {
        vm_warn(vm, "Warning: can't store a non-charactor value to string");
        return;
    }
    uint64_t index = (uint64_t)key.u.i;
    if (index >= s->length) {
        // The limit is tested before the size is multiplied out, so a huge index cannot overflow
        // the byte count.
        if (index + 1 > kHeapMaxRequest / sizeof(char16_t)) vm_raise_out_of_memory(vm);
        char16_t* text = (char16_t*)heap_alloc(vm, (size_t)(index + 1) * sizeof(char16_t));
        if (s->length) memcpy(text, s->text, s->length * sizeof(char16_t));
        // The gap between the old end and the new unit is filled with spaces: storing x at index 4
        // of "ab" gives "ab", two spaces and x, with length 5.
        for (uint64_t i = s->length; i < index; i++) text[i] = u' ';
        s->text = text;  // the old text block becomes garbage
        s->length = (uint32_t)(index + 1);
        // The text is now a fresh block belonging to this string alone, so later stores may write
        // in place.
        s->flags &= ~kStringSharedText;
    } else if (s->flags & kStringSharedText) {
        // Shared text must be copied before the write below, or the change would show in whatever
        // else uses the same block.
        char16_t* text = (char16_t*)heap_alloc(vm, (size_t)s->length * sizeof(char16_t));
        memcpy(text, s->text, s->length * sizeof(char16_t));
        s->text = text;
        s->flags &= ~kStringSharedText;
    }
    s->text[index] = unit;
}

void interp_store_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key,
                          const ScriptValue& value) {
    switch (container.tag) {
    case TagHostObject:
        if (key.tag == TagInteger && vm->struct_array_element && is_class(vm, container, "StructArray")) {
            // The hook takes a mutable pointer, so it gets a copy and the caller's value stays
            // untouched.
            ScriptValue copy = value;
            vm->struct_array_element(vm, container.u.h, key.u.i, 1, &copy);
            return;
        }
        if (key.tag == TagString) interp_store_member(vm, container, atom_of_string(vm, key), value);
        else if (key.tag != TagInteger) vm_warn(vm, kInvalidIndex);
        return;
    case TagObject:
        if (key.tag == TagAtom) object_put_property(vm, container.u.o, key.u.atom, value);
        else object_put_by_key(vm, container.u.o, key, value);
        return;
    case TagArray: {
        uint64_t index;
        if (!array_index(key, &index)) {
            vm_warn(vm, kInvalidIndex);
            return;
        }
        ScriptArray* a = container.u.a;
        // The length is raised before the element is set: index 9 in an array of length 3 makes it
        // 10. Once the length no longer fits in 32 bits it is left alone, as array_index cannot
        // produce an index beyond it.
        if ((a->length >> 32) == 0 && index >= a->length) a->length = index + 1;
        array_set_element(vm, container, value, index);
        return;
    }
    case TagString: store_string_element(vm, container.u.s, key, value); return;
    default: return;
    }
}

void interp_load_member(ScriptVM* vm, const ScriptValue& target, uint32_t atom, ScriptValue* out) {
    if (!vm_get_property(vm, target, atom, out, vm->sp, vm->resume_position)) {
        *out = value_undefined();
        vm_warn(vm, "Warning: using undefined property \"%s\"", atom_name(vm, atom));
    }
}

// A target without a property object drops the store silently.
static void put_own(ScriptVM* vm, ScriptObject* props, uint32_t atom, const ScriptValue& value) {
    if (props) object_put_property(vm, props, atom, value);
}

void interp_store_member(ScriptVM* vm, const ScriptValue& target, uint32_t atom, const ScriptValue& value) {
    const char* wrong_type = "Warning: can't set property \"%s\" with a wrong type";
    if (target.tag == TagHostObject) {
        HostObject* h = target.u.h;
        ClassDescriptor* cls = h->descriptor;
        ScriptValue copy = value;
        // The class hook comes first and ends the store when it answers true; the generic handling
        // below sees only what the hook declined.
        if (cls && cls->property && cls->property(vm, cls, h->instance, atom, 1, &copy)) return;
        if (atom == vm->atom_proto) {
            // Assigning the prototype atom swaps the whole property object: that of the instance
            // if there is one, otherwise the prototype held by the class. Non-object values are
            // refused.
            if (value.tag != TagObject) vm_warn(vm, wrong_type, atom_name(vm, atom));
            else if (h->instance) h->properties = value.u.o;
            else if (cls) cls->prototype = value.u.o;
            return;
        }
        put_own(vm, h->instance ? h->properties : (cls ? cls->prototype : nullptr), atom, value);
        return;
    }
    if (target.tag == TagObject) {
        object_put_property(vm, target.u.o, atom, value);
        return;
    }
    // The tag is used as an array index, so both bounds are checked first; tags outside the table
    // have no class.
    ClassDescriptor* cls = target.tag >= 0 && target.tag < kTypeClassSlots ? vm->type_classes[target.tag] : nullptr;
    if (cls && cls->property) {
        ScriptValue self = target, copy = value;
        if (cls->property(vm, cls, &self, atom, 1, &copy)) return;
    }
    // Among the remaining types, only these three can carry properties of their own. Others, such
    // as numbers, end at the warning below unless the class hook took the store.
    bool has_own = target.tag == TagString || target.tag == TagArray || target.tag == TagFunction;
    if (cls && has_own) {
        if (atom == vm->atom_proto) {
            if (value.tag == TagObject) value_replace_own_properties(target, value.u.o);
            else vm_warn(vm, wrong_type, atom_name(vm, atom));
            return;
        }
        object_put_property(vm, value_own_properties(vm, target, true), atom, value);
        return;
    }
    vm_warn(vm, "Warning: using undefined property \"%s\"", atom_name(vm, atom));
}

bool interp_next_key(ScriptVM* vm, const ScriptValue& container, const ScriptValue& index, ScriptValue* item) {
    *item = value_undefined();
    if (index.tag != TagInteger) return false;
    int64_t k = index.u.i;
    switch (container.tag) {
    case TagString:
        if (k < 0 || (uint64_t)k >= container.u.s->length) return false;
        *item = value_int(container.u.s->text[k]);
        return true;
    case TagArray:
        if (k < 0 || (uint64_t)k >= container.u.a->length) return false;
        // A hole still answers true with an undefined item. Answering false would end the loop
        // before the elements after the hole.
        if (ScriptValue* cell = array_lookup(vm, container, (uint64_t)k)) *item = *cell;
        return true;
    case TagObject: return object_enumerate(vm, container.u.o, k, item) != 0;
    default: return false;
    }
}

void interp_delete_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key) {
    if (container.tag == TagObject) {
        // The choice between atom and value lookup must match the one made in load and store, or a
        // key could be stored but not deleted.
        if (key.tag == TagAtom) object_delete_property(vm, container.u.o, key.u.atom);
        else object_delete_by_key(vm, container.u.o, key);
    } else if (container.tag == TagArray && key.tag == TagInteger && key.u.i >= 0) {
        // Negative, double and other non-integer keys on an array are ignored without a warning,
        // unlike in load and store.
        array_delete_index(vm, container, (uint64_t)key.u.i);
    }
}

void interp_release(ScriptVM*, ScriptValue* cell) {
    if (cell->tag != TagHostObject) return;
    HostObject* h = cell->u.h;
    if (h->descriptor && h->descriptor->destroy) h->descriptor->destroy(h->descriptor, h->instance);
    // Other cells may point to the same HostObject, so the instance is cleared in the object
    // itself and not just in this cell. This also keeps a second release from passing the
    // destroyed instance on again.
    h->instance = nullptr;
    *cell = value_undefined();
}
