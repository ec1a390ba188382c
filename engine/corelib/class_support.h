// Small helpers shared by the core classes' procedures.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/string.h"

// The index of atom in the class's member table, or -1.
inline int class_member_index(const ClassDescriptor* cls, uint32_t atom, int count)
{
    const uint32_t* atoms = (const uint32_t*)cls->class_data;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == atom) return i;
    return -1;
}

// A new string holding the units.
inline void set_text(ScriptVM* vm, ScriptValue* out, const char16_t* units, size_t n)
{
    if (n > UINT32_MAX) vm_raise_out_of_memory(vm);
    string_make_copy(out, (uint32_t)n, vm, units);
}
inline void set_text(ScriptVM* vm, ScriptValue* out, const std::u16string& text)
{
    set_text(vm, out, text.data(), text.size());
}

// The global that holds the class object when it still holds one of this
// class; else a new class object of the class.
inline void class_object_of(ScriptVM* vm, ClassDescriptor* cls, const char* global, ScriptValue* out)
{
    ScriptValue current = vm_global(vm, global);
    if (current.tag == TagHostObject && current.u.h->descriptor == cls && !current.u.h->instance) *out = current;
    else class_bind(vm, out, cls, nullptr);
}

// Runs work that builds standard containers; running out of native memory
// becomes the engine's "Out of memory".
template <class Work>
void with_native_memory(ScriptVM* vm, Work&& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        vm_raise_out_of_memory(vm);
    }
}

// Visits the indexes in [from, to) of an array in index order: by walking
// the range when it is small against the element count, else only the
// present indexes (so a huge sparse length costs nothing). A walked range
// visits its holes too when holes is set, with a null cell. The cell is the
// element's own: a visit that may run a script copies it first.
template <class Visit>
void array_visit_range(ScriptVM* vm, const ScriptValue& array, uint64_t from, uint64_t to, bool holes,
                       Visit&& visit)
{
    if (from >= to) return;
    ScriptArray* a = array.u.a;
    if (to - from <= 2 * (uint64_t)a->element_count + 64) {
        for (uint64_t i = from; i < to; ++i) {
            ScriptValue* cell = array_lookup(vm, array, i);
            if (cell || holes) visit(i, cell);
        }
        return;
    }
    std::vector<uint64_t> indexes;
    with_native_memory(vm, [&] {
        array_each_in_chain_order(a, [&](uint64_t index, ScriptValue*) {
            if (index >= from && index < to) indexes.push_back(index);
        });
        std::sort(indexes.begin(), indexes.end());
    });
    for (uint64_t i : indexes)
        if (ScriptValue* cell = array_lookup(vm, array, i)) visit(i, cell);
}
