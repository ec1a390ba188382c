// Arrays. What scripts and hosts see of an array's element order (sort ties,
// the host serialisers) is the order of 127 chains keyed by the 64-bit index
// (index mod 127), each entry added at the head of its chain.
//
// An array is kept in one of two forms with that same order:
// - packed (buckets is null): the elements are exactly the indexes
//   0..element_count-1 and their cells sit in one block, cells[i] for index i.
//   Their chain order is the one filling them in ascending order gives: chain
//   c holds the indexes that are c mod 127, highest first. Appending the next
//   index, replacing a value, removing the last index and cutting the length
//   keep that order; sort leaves it behind.
// - chained: every element is an ArrayEntry in its chain, with a private
//   dense table that maps small indexes straight to their entries (kept in
//   step with the chains, never changing their order).
// A packed array turns chained, once, on the first change whose order the
// packed form cannot express (a hole, an out-of-order store, a shift of
// indexes, a removal inside). Cells of a packed array move when it grows:
// no caller keeps an element cell across an element store or removal.
#pragma once

#include "engine/vm/value.h"

enum : uint32_t { kArrayChains = 127 };

struct ArrayEntry {
    uint64_t index;
    ArrayEntry* next;
    ScriptValue value;  // a chained element's cell lives in its entry
};

struct ScriptArray {
    uint64_t length;
    ArrayEntry** buckets;     // 127 chain heads; null while the array is packed
    ScriptObject* prototype;  // property object, made on the first property store
    // private
    ScriptValue* cells;       // packed: the element cells, cells_capacity of them
    ArrayEntry** dense;       // chained: dense[i] the entry of index i, or null
    uint32_t cells_capacity;
    uint32_t dense_capacity;
    uint32_t element_count;
};

inline bool array_is_packed(const ScriptArray* a) { return a->buckets == nullptr; }

// The loop's fast path: the cell of a packed array's element for an integer
// key (taken as 32 bits, as every element access takes it) below both the
// element count and the length, else null (the full access rules apply).
inline ScriptValue* array_packed_cell(const ScriptValue& array, const ScriptValue& key) {
    if (array.tag != TagArray || key.tag != TagInteger) return nullptr;
    const ScriptArray* a = array.u.a;
    uint32_t index = (uint32_t)key.u.i;
    if (!array_is_packed(a) || index >= a->element_count || index >= a->length) return nullptr;
    return &a->cells[index];
}

// The loop's fast store: the cell to write for an integer key into a packed
// array, being an element below the length or the next index appended
// within the block (the length then grows as a store's rules make it), else
// null (the full store rules apply).
inline ScriptValue* array_packed_store_cell(const ScriptValue& array, const ScriptValue& key) {
    if (ScriptValue* cell = array_packed_cell(array, key)) return cell;
    if (array.tag != TagArray || key.tag != TagInteger) return nullptr;
    ScriptArray* a = array.u.a;
    uint32_t index = (uint32_t)key.u.i;
    if (!array_is_packed(a) || index != a->element_count || index >= a->cells_capacity) return nullptr;
    if ((a->length >> 32) == 0 && index >= a->length) a->length = (uint64_t)index + 1;
    a->element_count++;
    return &a->cells[index];
}

// Visits every element as (index, cell) in chain order. The visit must not
// add or remove elements of this array.
template <class Visit>
void array_each_in_chain_order(const ScriptArray* a, Visit&& visit) {
    if (array_is_packed(a)) {
        uint32_t n = a->element_count;
        for (uint32_t c = 0; c < kArrayChains && c < n; c++)
            for (uint32_t i = c + (n - 1 - c) / kArrayChains * kArrayChains;; i -= kArrayChains) {
                visit((uint64_t)i, &a->cells[i]);
                if (i < kArrayChains) break;
            }
        return;
    }
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next) visit(e->index, &e->value);
}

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
// Gives the elements, in chain order, the indexes 0..n-1 (n the element
// count); the first min(count, n) of them take values[0..count), which lie
// outside the array, and the rest keep theirs. The array is packed afterwards.
void array_renumber(const ScriptValue& array, ScriptVM* vm, const ScriptValue* values, uint32_t count);
// A packed array of count undefined elements that no script sees, as a
// rooted buffer of values for native code: the collector marks what it
// holds, and its cells stay where they are while it keeps its elements.
ScriptValue* array_new_buffer(ScriptValue* out, ScriptVM* vm, uint32_t count);
typedef int (*ArrayCompare)(const void* a, const void* b, ScriptVM* vm);
void array_merge_sort(void* base, uint32_t count, size_t element_size, ArrayCompare compare, ScriptVM* vm);
