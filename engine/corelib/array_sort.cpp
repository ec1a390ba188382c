// Array sort (see array_sort.h).
#include "engine/corelib/array_sort.h"

#include <algorithm>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"

// Stable bottom-up merge sort; `greater(a, b)` answers whether b must come
// before a (the merge then takes b). It makes at most n log n comparisons and
// stays in bounds whatever the comparisons answer. `scratch` has the items'
// size; on return `items` holds the sorted run.
template <class T, class Greater>
static void merge_sort(std::vector<T>* items, std::vector<T>* scratch, Greater&& greater)
{
    size_t n = items->size();
    for (size_t width = 1; width < n; width *= 2) {
        const std::vector<T>& a = *items;
        std::vector<T>& b = *scratch;
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t left = lo, right = mid, out = lo;
            while (left < mid && right < hi) b[out++] = greater(a[left], a[right]) ? a[right++] : a[left++];
            while (left < mid) b[out++] = a[left++];
            while (right < hi) b[out++] = a[right++];
        }
        items->swap(*scratch);
    }
}

// The comparator's answer for (x, y) as a sign.
static bool comparator_greater(ScriptVM* vm, const ScriptValue& comparator, const ScriptValue& x, const ScriptValue& y)
{
    ScriptValue args[3] = {value_int(2), x, y};
    ScriptValue callee = comparator;
    vm_call_global(vm, nullptr, &callee, 3, args);  // a failed call answers what the result cell holds
    const ScriptValue& answer = vm->result;
    if (answer.tag == TagDouble) return answer.u.d > 0;
    if (answer.tag == TagInteger) return answer.u.i > 0;
    if (answer.tag == TagBoolean) return answer.u.b != 0;
    return false;
}

static bool has_plain_text(const ScriptValue& v)
{
    return value_is_primitive(v) && v.tag != TagUndefined;
}

void array_sort(ScriptVM* vm, const ScriptValue& array, const ScriptValue& comparator)
{
    // Their cells are rooted below, so these buffers are declared before the
    // roots and outlive them.
    std::vector<ScriptValue> values;          // in chain order: equal elements keep this order
    std::vector<ScriptValue> scratch_values;  // the merge's second buffer when a comparator decides
    std::vector<ScriptValue> texts;           // string forms for the default order
    ScriptValue** cells = nullptr;
    uint32_t count = array_collect_values(array, &cells, vm);
    with_native_memory(vm, [&] {
        values.resize(count);
        for (uint32_t i = 0; i < count; ++i) values[i] = *cells[i];
    });
    vm_free(cells);

    TemporaryRoots roots(vm);
    ScriptValue callee = comparator;
    roots.add(&callee);
    for (const ScriptValue& v : values) roots.add(&v);

    bool by_function = comparator.tag == TagFunction || comparator.tag == TagHostObject;
    if (by_function) {
        // The values themselves are merged (no look-up through positions). A
        // comparator may collect: both buffers stay rooted, and every cell of
        // the scratch buffer holds one of the values at all times.
        with_native_memory(vm, [&] { scratch_values = values; });
        for (const ScriptValue& v : scratch_values) roots.add(&v);
        merge_sort(&values, &scratch_values, [&](const ScriptValue& x, const ScriptValue& y) {
            return comparator_greater(vm, callee, x, y);
        });
    } else {
        // Primitive values have fixed string forms: convert them once.
        std::vector<uint32_t> order, scratch;
        with_native_memory(vm, [&] {
            texts.resize(count, value_undefined());
            order.resize(count);
            scratch.resize(count);
        });
        for (uint32_t i = 0; i < count; ++i) {
            order[i] = i;
            if (has_plain_text(values[i])) value_to_string(vm, values[i], &texts[i]);
            roots.add(&texts[i]);
        }
        merge_sort(&order, &scratch, [&](uint32_t a, uint32_t b) {
            const ScriptValue& x = values[a];
            const ScriptValue& y = values[b];
            if (x.tag == TagUndefined) return y.tag != TagUndefined;
            if (y.tag == TagUndefined) return false;
            ScriptValue tx = texts[a], ty = texts[b];
            if (tx.tag != TagString) value_to_string(vm, x, &tx);
            TemporaryRoots held(vm);
            held.add(&tx);
            if (ty.tag != TagString) value_to_string(vm, y, &ty);
            return string_compare(tx.u.s, ty.u.s) > 0;
        });
        std::vector<ScriptValue> sorted;
        with_native_memory(vm, [&] { sorted.resize(count); });
        for (uint32_t i = 0; i < count; ++i) sorted[i] = values[order[i]];
        for (uint32_t i = 0; i < count; ++i) values[i] = sorted[i];
    }

    // Write back into the elements the array has now, in their chain order.
    cells = nullptr;
    uint32_t now = array_collect_values(array, &cells, vm);
    uint32_t fits = std::min(now, count);
    for (uint32_t i = 0; i < fits; ++i) *cells[i] = values[i];
    array_renumber(array, vm, cells, now);
    vm_free(cells);
}
