// Array sort (see array_sort.h).
#include "engine/corelib/array_sort.h"

#include <algorithm>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"

// Stable bottom-up merge sort of n items; `greater(a, b)` answers whether b
// must come before a (the merge then takes b). It makes at most n log n
// comparisons and stays in bounds whatever the comparisons answer. Answers
// whichever of the two buffers holds the sorted run; the other holds the
// items too, in some order.
template <class T, class Greater>
static T* merge_sort(T* items, T* scratch, size_t n, Greater&& greater)
{
    for (size_t width = 1; width < n; width *= 2) {
        const T* a = items;
        T* b = scratch;
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t left = lo, right = mid, out = lo;
            while (left < mid && right < hi) b[out++] = greater(a[left], a[right]) ? a[right++] : a[left++];
            while (left < mid) b[out++] = a[left++];
            while (right < hi) b[out++] = a[right++];
        }
        std::swap(items, scratch);
    }
    return items;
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

// The values, the merge's second buffer and the string forms sit in buffer
// arrays (array_new_buffer): each is rooted as a whole, so a large sort adds
// no root per value.
void array_sort(ScriptVM* vm, const ScriptValue& array, const ScriptValue& comparator)
{
    ScriptValue callee = comparator, held_values = value_undefined(), held_other = value_undefined();
    TemporaryRoots roots(vm);
    roots.add(&callee);
    roots.add(&held_values);
    roots.add(&held_other);
    // In chain order: equal elements keep this order.
    uint32_t count = array.u.a->element_count;
    ScriptValue* values = array_new_buffer(&held_values, vm, count);
    uint32_t k = 0;
    array_each_in_chain_order(array.u.a, [&](uint64_t, ScriptValue* cell) { values[k++] = *cell; });

    bool by_function = comparator.tag == TagFunction || comparator.tag == TagHostObject;
    if (by_function) {
        // The values themselves are merged (no look-up through positions). A
        // comparator may collect: both buffers stay rooted, and every cell of
        // the second buffer holds one of the values at all times.
        ScriptValue* scratch = array_new_buffer(&held_other, vm, count);
        std::copy(values, values + count, scratch);
        values = merge_sort(values, scratch, count, [&](const ScriptValue& x, const ScriptValue& y) {
            return comparator_greater(vm, callee, x, y);
        });
    } else {
        // Primitive values have fixed string forms: convert them once.
        ScriptValue* texts = array_new_buffer(&held_other, vm, count);
        std::vector<uint32_t> order, scratch;
        with_native_memory(vm, [&] {
            order.resize(count);
            scratch.resize(count);
        });
        for (uint32_t i = 0; i < count; ++i) {
            order[i] = i;
            if (has_plain_text(values[i])) value_to_string(vm, values[i], &texts[i]);
        }
        const uint32_t* sorted = merge_sort(order.data(), scratch.data(), count, [&](uint32_t a, uint32_t b) {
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
        // The string forms are done with: their buffer takes the sorted values.
        for (uint32_t i = 0; i < count; ++i) texts[i] = values[sorted[i]];
        values = texts;
    }

    // The elements the array has now, in their chain order, take the sorted
    // values (as many as there are of both).
    array_renumber(array, vm, values, count);
}
