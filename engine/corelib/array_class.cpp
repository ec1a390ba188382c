// The Array class: the per-type class of arrays. The methods work on the
// array's element table; element moves change indexes, never copy values.
//
// Script code may run in the middle of a method (an element's toString, a
// sort comparator) and change or shrink the array, so no method keeps an
// element cell across such a call: indexes are looked up again, and values
// held meanwhile are rooted copies.
#include <algorithm>
#include <vector>

#include "engine/corelib/array_sort.h"
#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/number_text.h"
#include "engine/vm/object.h"

namespace {

// Implements the members of array values on top of an element table that may have holes: an index
// below the length with no entry is a hole. Array_method turns an atom into an ArrayMember, roots
// the receiver and passes it to one helper per member, while Array_property answers for length
// alone. The helpers share the array's length and its entries, and keep the two in step themselves
// whenever they add, drop or renumber elements. Array_Register has to run first, since it interns
// the names that the lookup compares against.
enum ArrayMember {
    ARRAY_CONCAT, ARRAY_JOIN, ARRAY_POP, ARRAY_PUSH, ARRAY_REVERSE, ARRAY_SHIFT, ARRAY_SLICE, ARRAY_SPLICE,
    ARRAY_SORT, ARRAY_UNSHIFT, ARRAY_LENGTH,
    ARRAY_COUNT
};

// Must stay in the order of ArrayMember, because the position of a name's atom is used directly as
// the enum value.
const char* const member_names[ARRAY_COUNT] = {
    "concat", "join", "pop", "push", "reverse", "shift", "slice", "splice", "sort", "unshift", "length",
};

// Push stops once the length reaches this value. At length 4294967294, a push of two values stores
// the first and drops the second.
constexpr uint64_t kPushLimit = 0xFFFFFFFFu;

}  // namespace

// Visits the present elements with indexes in [from, to) in index order.
template <class Visit>
static void for_each_present(ScriptVM* vm, const ScriptValue& array, uint64_t from, uint64_t to, Visit&& visit)
{
    // Holes are not requested, so the cell is never null here and can be dereferenced.
    array_visit_range(vm, array, from, to, false, [&](uint64_t i, ScriptValue* cell) { visit(i, *cell); });
}

// Appends the string form of a value; numbers and strings directly.
static void append_value_text(ScriptVM* vm, std::u16string* out, const ScriptValue& value)
{
    char digits[kNumberTextMax];
    size_t n;
    // Integers and doubles are formatted into the stack buffer and appended after the switch.
    // Other tags except strings go through value_to_string, which may run script, so that path
    // works on a rooted copy.
    switch (value.tag) {
    case TagString: out->append(value.u.s->text, value.u.s->length); return;
    case TagInteger: n = number_format_int(value.u.i, digits); break;
    case TagDouble: n = number_format_g(value.u.d, digits); break;
    default: {
        ScriptValue copy = value, text;
        TemporaryRoots roots(vm);
        roots.add(&copy);
        value_to_string(vm, copy, &text);
        out->append(text.u.s->text, text.u.s->length);
        return;
    }
    }
    out->append(digits, digits + n);
}

static void array_join(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    // The comma stays only when no argument is given; toString reaches this with null args and
    // relies on the count being 0.
    std::u16string separator = u",";
    if (proc_arg_count(args) > 0) {
        ScriptValue text;
        value_to_string(vm, args[1], &text);
        separator.assign(text.u.s->text, text.u.s->length);
    }
    uint64_t length = array.u.a->length;
    // Rejects a huge sparse array before any text is built: the separators alone may already be
    // too long. The product is taken in doubles so it can't wrap, and the length test keeps length
    // - 1 from underflowing at 0. The limit is halved because a text unit takes two bytes.
    if (length > 1 && (double)(length - 1) * (double)separator.size() > (double)(kHeapMaxRequest / 2))
        vm_raise_out_of_memory(vm);
    std::u16string out;
    with_native_memory(vm, [&] {
        uint64_t written = 0;  // indexes whose separators are out
        for_each_present(vm, array, 0, length, [&](uint64_t i, const ScriptValue& element) {
            // Catches up on the separators for skipped holes. With elements at 0 and 2, the visit
            // of 2 writes two commas, giving "a,,b".
            for (; written < i; ++written) out += separator;
            ScriptValue copy = element;  // the cell may go while a toString runs
            append_value_text(vm, &out, copy);
            if (out.size() > kHeapMaxRequest / 2) vm_raise_out_of_memory(vm);
        });
        // Adds the separators for trailing holes. If the last element is at 2 and the length is 4,
        // written is 2 and one more goes out, three in total.
        for (; written + 1 < length; ++written) out += separator;
    });
    set_text(vm, result, out);
}

static void array_concat(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    array_new(result, vm, 0);
    ScriptValue out = *result;
    // Entries keep their indexes, so holes in the receiver stay holes in the new array.
    for_each_present(vm, array, 0, array.u.a->length,
                     [&](uint64_t i, const ScriptValue& v) { array_set_element(vm, out, v, i); });
    uint64_t running = array.u.a->length;
    for (int64_t k = 1; k <= proc_arg_count(args); ++k) {
        const ScriptValue& arg = args[k];
        // An array argument is spread one level deep; arrays inside it are stored as single
        // elements.
        if (arg.tag == TagArray) {
            uint64_t n = arg.u.a->length;
            if (running + n < running) break;  // the running length would overflow
            uint64_t base = running;
            for_each_present(vm, arg, 0, n,
                             [&](uint64_t i, const ScriptValue& v) { array_set_element(vm, out, v, base + i); });
            running += n;
        } else {
            if (running == UINT64_MAX) break;
            array_set_element(vm, out, arg, running++);
        }
    }
    // Set explicitly so that trailing holes count. A receiver of length 3 with one element, joined
    // with the value 5, gives 5 at index 3 and length 4.
    out.u.a->length = running;
}

static void take_element(ScriptVM* vm, const ScriptValue& array, uint64_t index, ScriptValue* result)
{
    // The value is copied out before the element is removed, as the cell goes with it. A hole
    // answers undefined and has nothing to remove. The length is left to the caller.
    ScriptValue* cell = array_lookup(vm, array, index);
    *result = cell ? *cell : value_undefined();
    if (cell) array_remove_element(vm, array, index);
}

static void array_pop(ScriptVM* vm, const ScriptValue& array, ScriptValue* result)
{
    ScriptArray* a = array.u.a;
    if (a->length == 0) {
        *result = value_undefined();
        return;
    }
    take_element(vm, array, a->length - 1, result);
    a->length--;
}

static void array_shift(ScriptVM* vm, const ScriptValue& array, ScriptValue* result)
{
    ScriptArray* a = array.u.a;
    if (a->length == 0) {
        *result = value_undefined();
        return;
    }
    // Index 0 has to be emptied before the others move down, or two entries would claim it. For
    // [a, b, c], a is taken, b and c move to 0 and 1, and the length becomes 2.
    take_element(vm, array, 0, result);
    array_move_indexes(array, vm, 1, -1);
    a->length--;
}

static void array_push(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    ScriptArray* a = array.u.a;
    // Arguments start at args[1], as args[0] holds the count. The old length is the index of the
    // new element, and the increment makes room for the next.
    for (int64_t k = 1; k <= proc_arg_count(args) && a->length < kPushLimit; ++k)
        array_set_element(vm, array, args[k], a->length++);
    *result = value_int((int64_t)a->length);
}

static void array_unshift(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    ScriptArray* a = array.u.a;
    int64_t n = proc_arg_count(args);
    if (n > 0) {
        // Existing elements move up first so that indexes 0 to n - 1 are free. Unshifting a and b
        // onto [c] moves c to 2, then stores a at 0 and b at 1.
        array_move_indexes(array, vm, 0, n);
        a->length += (uint64_t)n;
        for (int64_t k = 1; k <= n; ++k) array_set_element(vm, array, args[k], (uint64_t)(k - 1));
    }
    *result = value_int((int64_t)a->length);
}

// An integer argument read as a 32-bit signed number.
static bool int32_argument(ScriptValue* args, int64_t k, int64_t* out)
{
    ScriptValue v = proc_arg(args, k);
    // Doubles and strings are not converted; the caller then uses its default. Of an integer only
    // the low 32 bits count, so 4294967295 reads as -1.
    if (v.tag != TagInteger) return false;
    *out = (int32_t)(uint32_t)v.u.i;
    return true;
}

// A start or end counted from the length when negative.
static uint64_t from_length(int64_t position, uint64_t length, uint64_t when_still_negative)
{
    // With length 5, position -2 gives 3, while -7 is still negative and gives the fallback.
    // Positions past the length are returned unchanged.
    if (position >= 0) return (uint64_t)position;
    int64_t counted = (int64_t)length + position;
    return counted < 0 ? when_still_negative : (uint64_t)counted;
}

static void copy_range(ScriptVM* vm, const ScriptValue& array, uint64_t start, uint64_t end, ScriptValue* result)
{
    array_new(result, vm, 0);
    ScriptValue out = *result;
    for_each_present(vm, array, start, end,
                     [&](uint64_t i, const ScriptValue& v) { array_set_element(vm, out, v, i - start); });
    // Taken from the range, not from the last element copied, so holes at the end of the range are
    // kept.
    out.u.a->length = end - start;
}

static void array_slice(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    uint64_t length = array.u.a->length;
    int64_t value;
    uint64_t start = int32_argument(args, 1, &value) ? from_length(value, length, 0) : 0;
    // An end that lies before the array's first element falls back to start, which makes the
    // result empty. Bounds in the wrong order are swapped: slice(4, 1) copies indexes 1 to 3.
    uint64_t end = int32_argument(args, 2, &value) ? from_length(value, length, start) : length;
    if (end < start) std::swap(start, end);
    copy_range(vm, array, start, end, result);
}

// The start is kept within the length, so the items never land beyond the
// array's end (where a later push would make a second entry for one index).
static void array_splice(ScriptVM* vm, const ScriptValue& array, ScriptValue* args, ScriptValue* result)
{
    ScriptArray* a = array.u.a;
    uint64_t length = a->length;
    int64_t value;
    uint64_t start = int32_argument(args, 1, &value) ? from_length(value, length, 0) : 0;
    if (start > length) start = length;
    uint64_t available = length - start;
    uint64_t count = available;
    // A negative count removes nothing and a missing or non-integer one removes everything from
    // start. For length 5, splice(-2, 9, x) gives start 3, count 2 and one item.
    if (int32_argument(args, 2, &value)) count = value < 0 ? 0 : std::min<uint64_t>((uint64_t)value, available);
    uint64_t items = proc_arg_count(args) > 2 ? (uint64_t)(proc_arg_count(args) - 2) : 0;

    // The order matters: the removed range is copied while it still exists, then its entries are
    // dropped, and only then does the tail move by items - count into indexes that are free. In
    // the example above the length becomes 5 - 2 + 1 = 4 and x lands at index 3.
    copy_range(vm, array, start, start + count, result);
    for (uint64_t i = start; i < start + count; ++i) array_remove_element(vm, array, i);
    array_move_indexes(array, vm, start + count, (int64_t)items - (int64_t)count);
    a->length = length - count + items;
    for (uint64_t k = 0; k < items; ++k) array_set_element(vm, array, args[3 + k], start + k);
}

static void array_set_length(ScriptVM* vm, const ScriptValue& array, const ScriptValue& value)
{
    uint64_t length;
    // Doubles are capped before the cast, since converting one beyond the 64-bit range is
    // undefined, and then cut to 32 bits: 4294967297.5 gives 1. Negative doubles, NaN and other
    // types leave the array as it is.
    if (value.tag == TagInteger) length = (uint64_t)value.u.i;
    else if (value.tag == TagDouble && value.u.d >= 0) length = (uint32_t)(uint64_t)std::min(value.u.d, 1.8e19);
    else return;
    ScriptArray* a = array.u.a;
    // Shrinking drops the elements at and past the new length; growing only adds holes.
    if (length < a->length) array_remove_from(array, vm, length);
    a->length = length;
}

static int Array_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                        ScriptValue* args)
{
    const ScriptValue* self = (const ScriptValue*)instance;
    if (atom == vm->atom_to_string) {
        if (!self || self->tag != TagArray) value_static_ascii(vm, result, u"[object Array]");
        else array_join(vm, *self, nullptr, result);
        return 1;
    }
    int member = class_member_index(cls, atom, ARRAY_COUNT);
    // Answering 0 means the atom is not a method here; length is served by Array_property.
    if (member < 0 || member == ARRAY_LENGTH) return 0;
    if (!self || self->tag != TagArray) {
        *result = value_undefined();
        return 1;
    }
    // The receiver stays reachable while element conversions or a
    // comparator run scripts.
    ScriptValue array = *self;
    TemporaryRoots roots(vm);
    roots.add(&array);
    // The checks above leave unshift as the only member for the default branch, so a new
    // ArrayMember needs a case of its own.
    switch (member) {
    case ARRAY_CONCAT: array_concat(vm, array, args, result); break;
    case ARRAY_JOIN: array_join(vm, array, args, result); break;
    case ARRAY_POP: array_pop(vm, array, result); break;
    case ARRAY_PUSH: array_push(vm, array, args, result); break;
    case ARRAY_REVERSE:
        array_reverse_indexes(array, vm, array.u.a->length);
        *result = value_undefined();
        break;
    case ARRAY_SHIFT: array_shift(vm, array, result); break;
    case ARRAY_SLICE: array_slice(vm, array, args, result); break;
    case ARRAY_SPLICE: array_splice(vm, array, args, result); break;
    case ARRAY_SORT:
        array_sort(vm, array, proc_arg(args, 1));
        *result = value_undefined();
        break;
    default: array_unshift(vm, array, args, result); break;
    }
    return 1;
}

static int Array_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                          ScriptValue* value)
{
    if (class_member_index(cls, atom, ARRAY_COUNT) != ARRAY_LENGTH) return 0;
    const ScriptValue* self = (const ScriptValue*)instance;
    // On the class object itself length reads as 1, and a write is accepted without effect.
    bool is_array = self && self->tag == TagArray;
    if (set) {
        if (is_array) array_set_length(vm, *self, *value);
    } else {
        *value = value_int(is_array ? (int64_t)self->u.a->length : 1);
    }
    return 1;
}

// The array-literal code passes the negated element count: then every
// argument is an element, even a single integer.
static void Array_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    int64_t count = args && args[0].tag == TagInteger ? args[0].u.i : 0;
    bool literal = count < 0;
    int64_t n = literal ? -count : count;
    array_new(result, vm, 0);
    ScriptValue array = *result;
    // A single integer outside a literal is a length: new Array(5) has five holes, while the
    // literal [5] arrives with count -1 and holds one element.
    if (n == 1 && !literal && args[1].tag == TagInteger) {
        array.u.a->length = (uint64_t)args[1].u.i;
    } else {
        for (int64_t i = 0; i < n; ++i) array_add_element(vm, array, args[i + 1], (uint64_t)i);
        array.u.a->length = (uint64_t)n;
    }
    // Each constructed array gets its own new object here, made from the class prototype.
    array.u.a->prototype = object_new_with_proto(vm, cls->prototype);
}

static void Array_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Array_construct(vm, cls, args, result);
}

static void Array_mark(ClassDescriptor* cls, void* instance)
{
    // The instance is a script value that the collector must follow; a class object has none.
    if (instance) heap_mark_value(cls->vm, *(const ScriptValue*)instance);
}

void Array_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Array_call;
    cls->method = Array_method;
    cls->property = Array_property;
    cls->construct = Array_construct;
    cls->mark = Array_mark;
    class_intern_members(vm, cls, member_names, ARRAY_COUNT);
    class_bind_global(vm, cls, "Array");
    class_set_type(vm, cls, TagArray);
}
