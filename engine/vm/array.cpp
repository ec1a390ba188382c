#include "engine/vm/array.h"

#include <cstring>

#include "engine/vm/check.h"
#include "engine/vm/error.h"
#include "engine/vm/vm.h"

static ScriptArray* as_array(const ScriptValue& v) { return v.tag == TagArray ? v.u.a : nullptr; }
static uint32_t chain_of(uint64_t index) { return (uint32_t)(index % kArrayChains); }

void array_new(ScriptValue* out, ScriptVM* vm, uint32_t length) {
    ArrayEntry** buckets = (ArrayEntry**)heap_alloc_cleared(vm, kArrayChains * sizeof(ArrayEntry*));
    ScriptArray* a = (ScriptArray*)heap_alloc_cleared(vm, sizeof(ScriptArray));
    a->length = length;
    a->buckets = buckets;
    *out = value_array(a);
}

// ---- the dense side table ---------------------------------------------------------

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

// ---- operations ----------------------------------------------------------------------

ScriptValue* array_lookup(ScriptVM*, const ScriptValue& array, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a) return nullptr;
    ArrayEntry* e = find_entry(a, index);
    return e ? &e->value : nullptr;
}

void array_add_element(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    ScriptValue copy = value;  // value may live in a cell this call frees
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
    ScriptArray* a = as_array(array);
    if (!a) return;
    if (ArrayEntry* e = find_entry(a, index)) e->value = value;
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

void array_remove_element(ScriptVM* vm, const ScriptValue& array, uint64_t index) {
    if (ScriptArray* a = as_array(array)) unlink_entry(vm, a, index, true);
}

// Moves every entry whose index passes the filter by delta, rebuilding the
// chains in their current relative order.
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

void array_delete_index(ScriptVM* vm, const ScriptValue& array, uint64_t index) {
    ScriptArray* a = as_array(array);
    if (!a || index >= a->length) return;
    unlink_entry(vm, a, index, true);
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index > index) e->index--;
    rehash_entries(a);
    a->length--;
}

void array_shift_indexes(const ScriptValue& array, ScriptVM*, int32_t n) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next) e->index += (uint64_t)(int64_t)n;
    a->length += (uint64_t)(int64_t)n;
    rehash_entries(a);
}

void array_move_indexes(const ScriptValue& array, ScriptVM*, uint64_t from, int64_t delta) {
    ScriptArray* a = as_array(array);
    if (!a || delta == 0) return;
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index >= from) e->index += (uint64_t)delta;
    rehash_entries(a);
}

void array_reverse_indexes(const ScriptValue& array, ScriptVM*, uint64_t length) {
    ScriptArray* a = as_array(array);
    if (!a || length == 0) return;
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = a->buckets[c]; e; e = e->next)
            if (e->index < length) e->index = length - 1 - e->index;
    rehash_entries(a);
}

void array_remove_from(const ScriptValue& array, ScriptVM* vm, uint64_t from) {
    ScriptArray* a = as_array(array);
    if (!a) return;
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

void array_copy_into(const ScriptValue& source, ScriptVM* vm, const ScriptValue& target, uint64_t offset) {
    ScriptArray* s = as_array(source);
    if (!s || !as_array(target)) return;
    ScriptValue** cells = nullptr;
    uint32_t count = array_collect_values(source, &cells, vm);
    // Indexes are read from the entries again, since the target may be the source.
    uint64_t* indexes = (uint64_t*)vm_malloc(vm, (count ? count : 1) * sizeof(uint64_t));
    uint32_t k = 0;
    for (uint32_t c = 0; c < kArrayChains; c++)
        for (ArrayEntry* e = s->buckets[c]; e; e = e->next) indexes[k++] = e->index;
    for (uint32_t i = 0; i < count; i++) {
        ScriptValue value = *cells[i];
        array_set_element(vm, target, value, indexes[i] + offset);
    }
    vm_free(indexes);
    vm_free(cells);
}

uint32_t array_collect_values(const ScriptValue& array, ScriptValue*** buffer, ScriptVM* vm) {
    ScriptArray* a = as_array(array);
    uint32_t count = 0, capacity = 0;
    ScriptValue** cells = *buffer;
    if (a) {
        for (uint32_t c = 0; c < kArrayChains; c++) {
            for (ArrayEntry* e = a->buckets[c]; e; e = e->next) {
                if (count == capacity) {
                    // The element count is the likely size; growth doubles past it.
                    capacity = capacity ? 2 * capacity : a->element_count + 64;
                    cells = (ScriptValue**)vm_realloc(vm, cells, capacity * sizeof(ScriptValue*));
                    *buffer = cells;
                }
                cells[count++] = &e->value;
            }
        }
    }
    return count;
}

void array_renumber(const ScriptValue& array, ScriptVM* vm, ScriptValue** cells, uint32_t count) {
    ScriptArray* a = as_array(array);
    if (!a) return;
    // The cells are entries' own values, which the loop below overwrites.
    ScriptValue* values = (ScriptValue*)vm_malloc(vm, (count ? count : 1) * sizeof(ScriptValue));
    for (uint32_t j = 0; j < count; j++) values[j] = *cells[j];
    ArrayEntry* all = nullptr;
    for (uint32_t c = 0; c < kArrayChains; c++) {
        while (ArrayEntry* e = a->buckets[c]) {
            a->buckets[c] = e->next;
            e->next = all;
            all = e;
        }
    }
    uint32_t j = 0;
    for (ArrayEntry* e = all; e && j < count; j++) {
        ArrayEntry* next = e->next;
        e->index = j;
        e->value = values[j];
        uint32_t c = chain_of(j);
        e->next = a->buckets[c];
        a->buckets[c] = e;
        e = next;
    }
    a->element_count = j;
    vm_free(values);
    dense_rebuild(a);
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
