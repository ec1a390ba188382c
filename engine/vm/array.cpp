#include "engine/vm/array.h"

#include <cstring>

#include "engine/vm/check.h"
#include "engine/vm/error.h"
#include "engine/vm/vm.h"

static ScriptArray* as_array(const ScriptValue& v) { return v.tag == TagArray ? v.u.a : nullptr; }
static uint32_t chain_of(uint64_t index) { return (uint32_t)(index % kArrayChains); }

void array_new(ScriptValue* out, ScriptVM* vm, uint32_t length) {
    ScriptArray* a = (ScriptArray*)heap_alloc_cleared(vm, sizeof(ScriptArray));  // packed, no elements
    a->length = length;
    *out = value_array(a);
}

// ---- the dense side table of a chained array ---------------------------------------

static void dense_set(ScriptArray* a, uint64_t index, ArrayEntry* entry) {
    if (index < a->dense_capacity) a->dense[index] = entry;
}

// Grows the table to cover index when the array is dense enough that the
// table stays proportional to the number of elements.
static void dense_cover(ScriptVM* vm, ScriptArray* a, uint64_t index) {
    if (index < a->dense_capacity) return;
    if (index > 2 * (uint64_t)a->element_count + 64) return;
    uint64_t capacity = a->dense_capacity ? a->dense_capacity : 64;
    while (capacity <= index) capacity *= 2;
    if (capacity * sizeof(ArrayEntry*) > kHeapMaxRequest) return;
    ArrayEntry** table = (ArrayEntry**)heap_alloc_cleared(vm, (size_t)capacity * sizeof(ArrayEntry*));
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index < capacity) table[e->index] = e;
    if (a->dense) heap_free(vm, a->dense);
    a->dense = table;
    a->dense_capacity = (uint32_t)capacity;
}

static void dense_rebuild(ScriptArray* a) {
    if (!a->dense) return;
    memset(a->dense, 0, a->dense_capacity * sizeof(ArrayEntry*));
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next) dense_set(a, e->index, e);
}

// The dense table has dense_capacity cells in its block, and a cell holds
// null or the entry of exactly its index (the chains hold the same entry).
static ArrayEntry* find_entry(ScriptArray* a, uint64_t index) {
    if (index < a->dense_capacity) {
        QV_ASSERT(heap_block_size(a->dense) >= a->dense_capacity * sizeof(ArrayEntry*));
        QV_ASSERT(!a->dense[index] || a->dense[index]->index == index);
        return a->dense[index];
    }
    for (ArrayEntry* e = a->buckets[chain_of(index)]; e; e = e->next)
        if (e->index == index) return e;
    return nullptr;
}

// ---- the two forms --------------------------------------------------------------------

// A fresh cell block for `count` cells, holding values[0..count) when values
// is given. No array is touched, so a failed allocation changes nothing.
static ScriptValue* packed_block(ScriptVM* vm, const ScriptValue* values, uint32_t count, uint32_t* capacity) {
    if (count == 0) {
        *capacity = 0;
        return nullptr;
    }
    if ((uint64_t)count * sizeof(ScriptValue) > kHeapMaxRequest) vm_raise_out_of_memory(vm);
    ScriptValue* cells = (ScriptValue*)heap_alloc(vm, (size_t)count * sizeof(ScriptValue));
    if (values) memcpy(cells, values, (size_t)count * sizeof(ScriptValue));
    *capacity = (uint32_t)(heap_block_size(cells) / sizeof(ScriptValue));
    return cells;
}

// Frees a chained array's entries and tables and makes it packed with the
// given cell block.
static void become_packed(ScriptVM* vm, ScriptArray* a, ScriptValue* cells, uint32_t capacity, uint32_t count) {
    if (a->buckets) {
        for (uint32_t c = 0; c < kArrayChains; c++) {
            for (ArrayEntry* e = a->buckets[c]; e;) {
                ArrayEntry* next = e->next;
                heap_free(vm, e);
                e = next;
            }
        }
        heap_free(vm, a->buckets);
        heap_free(vm, a->dense);
    }
    heap_free(vm, a->cells);
    a->buckets = nullptr;
    a->dense = nullptr;
    a->dense_capacity = 0;
    a->cells = cells;
    a->cells_capacity = capacity;
    a->element_count = count;
}

// Turns a packed array chained: the entries go into their chains in
// ascending index order, which is exactly the order the packed form stands
// for. The chains are built aside, so a failed allocation leaves the array
// packed.
static void make_chained(ScriptVM* vm, ScriptArray* a) {
    if (!array_is_packed(a)) return;
    ArrayEntry** buckets = (ArrayEntry**)heap_alloc_cleared(vm, kArrayChains * sizeof(ArrayEntry*));
    for (uint32_t i = 0; i < a->element_count; i++) {
        ArrayEntry* e = (ArrayEntry*)heap_alloc(vm, sizeof(ArrayEntry));
        e->index = i;
        e->value = a->cells[i];
        uint32_t c = chain_of(i);
        e->next = buckets[c];
        buckets[c] = e;
    }
    heap_free(vm, a->cells);
    a->cells = nullptr;
    a->cells_capacity = 0;
    a->buckets = buckets;
    if (a->element_count) dense_cover(vm, a, a->element_count - 1);
}

// Makes room for one more cell in a packed array; false when the block
// cannot grow (then the array must turn chained).
static bool packed_reserve(ScriptVM* vm, ScriptArray* a) {
    uint32_t n = a->element_count;
    if (n < a->cells_capacity) return true;
    const uint64_t limit = kHeapMaxRequest / sizeof(ScriptValue);
    uint64_t capacity = n ? 2 * (uint64_t)n : 8;
    if (capacity > limit) capacity = limit;
    if (capacity <= n) return false;
    ScriptValue* cells = (ScriptValue*)heap_alloc(vm, (size_t)capacity * sizeof(ScriptValue));
    if (n) memcpy(cells, a->cells, (size_t)n * sizeof(ScriptValue));
    heap_free(vm, a->cells);
    a->cells = cells;
    a->cells_capacity = (uint32_t)(heap_block_size(cells) / sizeof(ScriptValue));
    return true;
}

// ---- operations ----------------------------------------------------------------------

ScriptValue* array_lookup(ScriptVM*, const ScriptValue& array, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a) return nullptr;
    if (array_is_packed(a)) return index < a->element_count ? &a->cells[index] : nullptr;
    ArrayEntry* e = find_entry(a, index);
    return e ? &e->value : nullptr;
}

void array_add_element(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    ScriptValue copy = value;  // value may live in a cell this call frees or moves
    if (array_is_packed(a)) {
        if (index == a->element_count && packed_reserve(vm, a)) {
            a->cells[a->element_count++] = copy;
            return;
        }
        make_chained(vm, a);
    }
    dense_cover(vm, a, index);
    ArrayEntry* e = (ArrayEntry*)heap_alloc(vm, sizeof(ArrayEntry));
    e->index = index;
    e->value = copy;
    uint32_t c = chain_of(index);
    e->next = a->buckets[c];
    a->buckets[c] = e;
    a->element_count++;
    dense_set(a, index, e);
}

void array_set_element(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value, uint64_t index) {
    if (ScriptValue* cell = array_lookup(vm, array, index)) *cell = value;
    else array_add_element(vm, array, value, index);
}

static void unlink_entry(ScriptVM* vm, ScriptArray* a, uint64_t index, bool release) {
    for (ArrayEntry** link = &a->buckets[chain_of(index)]; *link; link = &(*link)->next) {
        ArrayEntry* e = *link;
        if (e->index != index) continue;
        *link = e->next;
        a->element_count--;
        dense_set(a, index, nullptr);
        if (release) heap_free(vm, e);
        return;
    }
}

// Removing the highest index of a packed array takes the head of its chain
// and keeps the packed order.
void array_remove_element(ScriptVM* vm, const ScriptValue& array, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    if (array_is_packed(a)) {
        if (index >= a->element_count) return;
        if (index + 1 == a->element_count) {
            a->element_count--;
            return;
        }
        make_chained(vm, a);
    }
    unlink_entry(vm, a, index, true);
}

// Rebuilds the chains from the entries' current indexes, keeping their
// relative order.
static void rehash_entries(ScriptArray* a) {
    ArrayEntry* all = nullptr;
    ArrayEntry** tail = &all;
    for (uint32_t c = 0; c < kArrayChains; c++) {
        *tail = a->buckets[c];
        while (*tail) tail = &(*tail)->next;
        a->buckets[c] = nullptr;
    }
    // Re-insert appending at each chain's tail so that entries keep their
    // relative order.
    ArrayEntry* tails[kArrayChains] = {};
    for (ArrayEntry* e = all; e;) {
        ArrayEntry* next = e->next;
        uint32_t c = chain_of(e->index);
        e->next = nullptr;
        if (tails[c]) tails[c]->next = e; else a->buckets[c] = e;
        tails[c] = e;
        e = next;
    }
    dense_rebuild(a);
}

// With no element above the deleted index nothing renumbers, and deleting
// the highest one is a removal of the last.
void array_delete_index(ScriptVM* vm, const ScriptValue& array, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a || index >= a->length) return;
    if (array_is_packed(a)) {
        if (index + 1 >= a->element_count) {
            array_remove_element(vm, array, index);
            a->length--;
            return;
        }
        make_chained(vm, a);
    }
    unlink_entry(vm, a, index, true);
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index > index) e->index--;
    rehash_entries(a);
    a->length--;
}

void array_shift_indexes(const ScriptValue& array, ScriptVM* vm, int32_t n) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    if (a->element_count) make_chained(vm, a);
    a->length += (uint64_t)(int64_t)n;
    if (array_is_packed(a)) return;
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next) e->index += (uint64_t)(int64_t)n;
    rehash_entries(a);
}

void array_move_indexes(const ScriptValue& array, ScriptVM* vm, uint64_t from, int64_t delta) {
    ScriptArray* a = as_array(array);
    if (!a || delta == 0) return;
    if (array_is_packed(a)) {
        if (from >= a->element_count) return;  // nothing moves
        make_chained(vm, a);
    }
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index >= from) e->index += (uint64_t)delta;
    rehash_entries(a);
}

void array_reverse_indexes(const ScriptValue& array, ScriptVM* vm, uint64_t length) {
    ScriptArray* a = as_array(array);
    if (!a || length == 0 || a->element_count == 0) return;
    make_chained(vm, a);
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index < length) e->index = length - 1 - e->index;
    rehash_entries(a);
}

// Cutting a packed array drops the heads of its chains: it stays packed.
void array_remove_from(const ScriptValue& array, ScriptVM* vm, uint64_t from) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    if (array_is_packed(a)) {
        if (from < a->element_count) a->element_count = (uint32_t)from;
        return;
    }
    for (uint32_t c = 0; c < kArrayChains; c++) {
        for (ArrayEntry** link = &a->buckets[c]; *link;) {
            ArrayEntry* e = *link;
            if (e->index < from) {
                link = &e->next;
                continue;
            }
            *link = e->next;
            a->element_count--;
            dense_set(a, e->index, nullptr);
            heap_free(vm, e);
        }
    }
}

// The source's elements are read out before the first store, since the
// target may be the source and a store may move its cells.
void array_copy_into(const ScriptValue& source, ScriptVM* vm, const ScriptValue& target, uint64_t offset) {
    ScriptArray* s = as_array(source);
    if (!s || !as_array(target)) return;
    uint32_t count = s->element_count;
    uint64_t* indexes = (uint64_t*)vm_malloc(vm, (count ? count : 1) * sizeof(uint64_t));
    ScriptValue* values = (ScriptValue*)vm_malloc(vm, (count ? count : 1) * sizeof(ScriptValue));
    uint32_t k = 0;
    array_each_in_chain_order(s, [&](uint64_t index, ScriptValue* cell) {
        indexes[k] = index;
        values[k++] = *cell;
    });
    for (uint32_t i = 0; i < k; i++) array_set_element(vm, target, values[i], indexes[i] + offset);
    vm_free(values);
    vm_free(indexes);
}

uint32_t array_collect_values(const ScriptValue& array, ScriptValue*** buffer, ScriptVM* vm) {
    ScriptArray* a = as_array(array);
    uint32_t count = 0, capacity = 0;
    ScriptValue** cells = *buffer;
    if (a) {
        array_each_in_chain_order(a, [&](uint64_t, ScriptValue* cell) {
            if (count == capacity) {
                // The element count is the likely size; growth doubles past it.
                capacity = capacity ? 2 * capacity : a->element_count + 64;
                cells = (ScriptValue**)vm_realloc(vm, cells, capacity * sizeof(ScriptValue*));
                *buffer = cells;
            }
            cells[count++] = cell;
        });
    }
    return count;
}

// Filling indexes 0..n-1 in ascending order gives the packed order, so the
// renumbered array is packed whichever form it had.
void array_renumber(const ScriptValue& array, ScriptVM* vm, const ScriptValue* values, uint32_t count) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    uint32_t n = a->element_count;
    if (array_is_packed(a) && count >= n) {
        // Every element takes a new value: the block is rewritten in place
        // (an empty array may have no block at all).
        if (n) memcpy(a->cells, values, (size_t)n * sizeof(ScriptValue));
        return;
    }
    uint32_t capacity = 0;
    ScriptValue* fresh = packed_block(vm, nullptr, n, &capacity);
    uint32_t j = 0;
    array_each_in_chain_order(a, [&](uint64_t, ScriptValue* cell) {
        fresh[j] = j < count ? values[j] : *cell;
        j++;
    });
    become_packed(vm, a, fresh, capacity, n);
}

ScriptValue* array_new_buffer(ScriptValue* out, ScriptVM* vm, uint32_t count) {
    array_new(out, vm, count);
    ScriptArray* a = out->u.a;
    a->cells = packed_block(vm, nullptr, count, &a->cells_capacity);
    for (uint32_t i = 0; i < count; i++) a->cells[i] = value_undefined();
    a->element_count = count;
    return a->cells;
}

static void merge_sort_range(char* base, char* temp, int64_t lo, int64_t hi, size_t size, ArrayCompare compare,
                             ScriptVM* vm) {
    if (lo >= hi) return;
    int64_t mid = (lo + hi) / 2;
    merge_sort_range(base, temp, lo, mid, size, compare, vm);
    merge_sort_range(base, temp, mid + 1, hi, size, compare, vm);
    memcpy(temp + lo * size, base + lo * size, (size_t)(hi - lo + 1) * size);
    int64_t left = lo, right = mid + 1, out = lo;
    while (left <= mid && right <= hi) {
        if (compare(temp + left * size, temp + right * size, vm) > 0)
            memcpy(base + out++ * size, temp + right++ * size, size);
        else
            memcpy(base + out++ * size, temp + left++ * size, size);
    }
    while (left <= mid) memcpy(base + out++ * size, temp + left++ * size, size);
    while (right <= hi) memcpy(base + out++ * size, temp + right++ * size, size);
}

void array_merge_sort(void* base, uint32_t count, size_t element_size, ArrayCompare compare, ScriptVM* vm) {
    if (count == 0) return;
    char* temp = (char*)vm_malloc(vm, (size_t)count * element_size);
    try {
        merge_sort_range((char*)base, temp, 0, (int64_t)count - 1, element_size, compare, vm);
    } catch (...) {
        vm_free(temp);
        throw;
    }
    vm_free(temp);
}
