// Sparse arrays: elements sit in 127 chains keyed by the 64-bit index (index
// mod 127), new entries at the head of their chain; the chains' order is what
// scripts see in enumeration and sort ties. A private dense table maps small
// indexes straight to their entries so that dense arrays never walk chains;
// it is kept in step with the chains and never changes their order.
#pragma once

#include "engine/vm/value.h"

enum : uint32_t { kArrayChains = 127 };

struct ArrayEntry {
    uint64_t index;
    ArrayEntry* next;
    ScriptValue value;  // the element's cell lives in its entry (one heap block per element)
};

struct ScriptArray {
    uint64_t length;
    ArrayEntry** buckets;     // 127 chain heads
    ScriptObject* prototype;  // property object, made on the first property store
    // private
    ArrayEntry** dense;       // dense[i]: the entry of index i, or null
    uint32_t dense_capacity;
    uint32_t element_count;
};

void array_new(ScriptValue* out, ScriptVM* vm, uint32_t length);
ScriptValue* array_lookup(ScriptVM* vm, const ScriptValue& array, uint64_t index);
void array_add_element(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value, uint64_t index);
void array_set_element(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value, uint64_t index);
void array_remove_element(ScriptVM* vm, const ScriptValue& array, uint64_t index);
void array_delete_index(ScriptVM* vm, const ScriptValue& array, uint64_t index);
void array_shift_indexes(const ScriptValue& array, ScriptVM* vm, int32_t n);
// Every entry with an index of `from` or more moves by delta (the caller
// has removed whatever the moved entries would land on). The length stays.
void array_move_indexes(const ScriptValue& array, ScriptVM* vm, uint64_t from, int64_t delta);
// Every entry below `length` moves from index i to length - 1 - i.
void array_reverse_indexes(const ScriptValue& array, ScriptVM* vm, uint64_t length);
// Removes every entry whose index is `from` or more. The length stays.
void array_remove_from(const ScriptValue& array, ScriptVM* vm, uint64_t from);
void array_copy_into(const ScriptValue& source, ScriptVM* vm, const ScriptValue& target, uint64_t offset);
// The element cells in chain order; *buffer is grown with vm_realloc.
uint32_t array_collect_values(const ScriptValue& array, ScriptValue*** buffer, ScriptVM* vm);
// Gives the entries, in chain order, the indexes 0..count-1 and the values
// that cells[0..count-1] hold on entry (cells may be the array's own).
void array_renumber(const ScriptValue& array, ScriptVM* vm, ScriptValue** cells, uint32_t count);
typedef int (*ArrayCompare)(const void* a, const void* b, ScriptVM* vm);
void array_merge_sort(void* base, uint32_t count, size_t element_size, ArrayCompare compare, ScriptVM* vm);
