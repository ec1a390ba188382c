/*
 * Checks how objects and arrays store, find, enumerate and remove their contents, and how
 * properties of primitive values are resolved. Object tests intern a name to an atom first and
 * then use the atom as the key, directly or through the prototype chain. The larger tests run the
 * same operations on a std::map and compare the two at the end. Operations expected to raise an
 * error run inside protect, which answers 0 and leaves the text in vm->message.
 */
#include <map>
#include <string>

#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/object.h"
#include "engine/vm/property.h"
#include "engine/vm/tests/vm_fixture.h"

using ObjectTest = VmTest;

TEST_F(ObjectTest, PrototypeChainThroughProtoSlot) {
    ScriptObject* base = object_new(vm);
    ScriptObject* derived = object_new(vm);
    uint32_t x = atom_intern(vm, "x");
    object_put_property(vm, base, x, value_int(7));
    ScriptValue out;
    EXPECT_EQ(object_get_property(vm, derived, x, &out), 0);
    // The prototype is an ordinary property stored under atom_proto: storing it links the objects
    // and deleting it unlinks them, with no separate call for either.
    object_put_property(vm, derived, vm->atom_proto, value_object(base));
    EXPECT_EQ(object_get_property(vm, derived, x, &out), 1);
    EXPECT_EQ(out.u.i, 7);
    object_delete_property(vm, derived, vm->atom_proto);
    EXPECT_EQ(object_get_property(vm, derived, x, &out), 0);
}

TEST_F(ObjectTest, PrototypeCycleEndsTheWalk) {
    ScriptObject* a = object_new(vm);
    ScriptObject* b = object_new(vm);
    object_put_property(vm, a, vm->atom_proto, value_object(b));
    object_put_property(vm, b, vm->atom_proto, value_object(a));
    ScriptValue out;
    EXPECT_EQ(object_get_property(vm, a, atom_intern(vm, "missing"), &out), 0);
    // The store walks the same cycle as the lookup. It must also stop, and it answers false
    // because neither object holds the name.
    EXPECT_FALSE(vm_put_property(vm, value_object(a), atom_intern(vm, "missing"), value_int(1), vm->sp, nullptr));
}

TEST_F(ObjectTest, PutByIntegerKeyAppendsUnnamedSlots) {
    ScriptObject* o = object_new(vm);
    object_put_property(vm, o, atom_intern(vm, "a"), value_int(1));
    // The object has one slot, so key 3 adds slots 1 to 3. Slots 1 and 2 hold undefined and can be
    // read, and the slot count becomes 4.
    object_put_by_key(vm, o, value_int(3), value_int(9));
    EXPECT_EQ(o->slot_count, 4u);
    ScriptValue out;
    object_get_by_key(vm, o, value_int(1), &out);
    EXPECT_EQ(out.tag, TagUndefined);
    object_get_by_key(vm, o, value_int(3), &out);
    EXPECT_EQ(out.u.i, 9);
    // Unnamed slots are neither freed slots nor names: deleting a name and
    // adding another reuses only the freed slot.
    object_delete_property(vm, o, atom_intern(vm, "a"));
    object_put_property(vm, o, atom_intern(vm, "b"), value_int(2));
    EXPECT_EQ(object_slot_atoms(o)[0], atom_intern(vm, "b"));
    EXPECT_EQ(o->slot_count, 4u);
    object_get_by_key(vm, o, str("b"), &out);
    EXPECT_EQ(out.u.i, 2);
    // Growing to two billion slots must raise an error that protect can catch, instead of
    // returning normally.
    EXPECT_EQ(protect([&] { object_put_by_key(vm, o, value_int(2000000000), value_int(1)); }), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Out of memory");
}

TEST_F(ObjectTest, FreedSlotsAreReusedLastFirst) {
    ScriptObject* o = object_new(vm);
    const char* names[] = {"p", "q", "r"};
    for (const char* n : names) object_put_property(vm, o, atom_intern(vm, n), value_int(1));
    // p, q and r occupy slots 0, 1 and 2. Slot 2 is freed after slot 0, so s goes into slot 2 and
    // slot 0 stays free.
    object_delete_property(vm, o, atom_intern(vm, "p"));
    object_delete_property(vm, o, atom_intern(vm, "r"));
    object_put_property(vm, o, atom_intern(vm, "s"), value_int(2));
    EXPECT_EQ(object_slot_atoms(o)[2], atom_intern(vm, "s"));
}

TEST_F(ObjectTest, EnumerationFollowsNameIndexChains) {
    ScriptObject* o = object_new(vm);
    const char* names[] = {"alpha", "beta", "gamma", "delta", "x1", "x2"};
    for (const char* n : names) object_put_property(vm, o, atom_intern(vm, n), value_int(1));
    object_delete_property(vm, o, atom_intern(vm, "beta"));
    // The order is chain number, then newest first within a chain.
    std::vector<std::string> expected;
    // Rebuilds the expected order independently: the low seven bits of the name's hash pick one of
    // 128 chains, and counting i down visits later insertions first.
    for (unsigned chain = 0; chain < 128; chain++) {
        for (int i = 5; i >= 0; i--) {
            std::string n = names[i];
            if (n != "beta" && (string_hash(n.data(), n.size()) & 127) == chain) expected.push_back(n);
        }
    }
    std::vector<std::string> seen;
    ScriptValue item;
    // object_enumerate takes a running position, not a slot number, and answers 0 past the last
    // name, which ends the loop.
    for (int64_t k = 0; object_enumerate(vm, o, k, &item); k++) seen.push_back(text_of(item));
    EXPECT_EQ(seen, expected);
}

TEST_F(ObjectTest, ManySlotsStayConsistentWithTheAtomIndex) {
    ScriptObject* o = object_new(vm);
    std::map<uint32_t, int64_t> model;
    for (int i = 0; i < 3000; i++) {
        uint32_t atom = atom_intern(vm, ("k" + std::to_string(i % 700)).c_str());
        // 700 is a multiple of 5, so a name takes the same branch in every round: k4 and k9 are
        // deleted, k0 is overwritten. The last store wins, which leaves 2800 in k0 and 2300 in
        // k200.
        if (i % 5 == 4) {
            object_delete_property(vm, o, atom);
            model.erase(atom);
        } else {
            object_put_property(vm, o, atom, value_int(i));
            model[atom] = i;
        }
    }
    for (int i = 0; i < 700; i++) {
        uint32_t atom = atom_intern(vm, ("k" + std::to_string(i)).c_str());
        ScriptValue out;
        int found = object_get_property(vm, o, atom, &out);
        auto it = model.find(atom);
        ASSERT_EQ(found, it != model.end() ? 1 : 0) << i;
        if (found) {
            EXPECT_EQ(out.u.i, it->second);
        }
    }
}

TEST_F(ObjectTest, ArrayElementsAndDeleteIndex) {
    ScriptValue a;
    array_new(&a, vm, 5);
    for (int i = 0; i < 5; i++) array_add_element(vm, a, value_int(i * 10), i);
    // Setting index 5 twice replaces the value, so six cells are collected below and not seven.
    array_set_element(vm, a, value_int(55), 5);
    array_set_element(vm, a, value_int(56), 5);
    ScriptValue** cells = nullptr;
    EXPECT_EQ(array_collect_values(a, &cells, vm), 6u);
    // Only the list of pointers belongs to the caller; the elements stay in the array and are used
    // again below.
    vm_free(cells);
    // Deleting closes the gap: 30, 40 and 56 move down to indexes 2, 3 and 4. The length then
    // equals the highest index, 4, although five elements remain.
    array_delete_index(vm, a, 2);
    EXPECT_EQ(a.u.a->length, 4u);
    EXPECT_EQ(array_lookup(vm, a, 2)->u.i, 30);
    EXPECT_EQ(array_lookup(vm, a, 3)->u.i, 40);
    EXPECT_EQ(array_lookup(vm, a, 4)->u.i, 56);
    EXPECT_EQ(array_lookup(vm, a, 5), nullptr);
    // An absent index changes nothing.
    array_delete_index(vm, a, 9);
    EXPECT_EQ(a.u.a->length, 4u);
    // Every index rises by 2, so the first element moves from 0 to 2, index 0 becomes empty and
    // the length goes from 4 to 6.
    array_shift_indexes(a, vm, 2);
    EXPECT_EQ(a.u.a->length, 6u);
    EXPECT_EQ(array_lookup(vm, a, 2)->u.i, 0);
    EXPECT_EQ(array_lookup(vm, a, 0), nullptr);
}

TEST_F(ObjectTest, SparseAndDenseIndexesAgree) {
    ScriptValue a;
    array_new(&a, vm, 0);
    std::map<uint64_t, int64_t> model;
    uint64_t seed = 1;
    for (int i = 0; i < 5000; i++) {
        // A fixed seed and wrapping unsigned arithmetic give the same indexes on every run. The
        // high bits are used below because the low bits of such a generator repeat quickly.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // One step in three spreads over 100000 indexes and the others stay below 2000, which
        // mixes sparse and crowded ranges in one array.
        uint64_t index = (seed >> 33) % (i % 3 == 0 ? 100000 : 2000);
        if (i % 7 == 6) {
            // Unlike array_delete_index, this leaves the other elements at their indexes, as
            // erasing from the map does.
            array_remove_element(vm, a, index);
            model.erase(index);
        } else {
            array_set_element(vm, a, value_int(i), index);
            model[index] = i;
        }
    }
    for (const auto& [index, value] : model) ASSERT_EQ(array_lookup(vm, a, index)->u.i, value);
    ScriptValue** cells = nullptr;
    EXPECT_EQ(array_collect_values(a, &cells, vm), model.size());
    vm_free(cells);
}

// The sorted items are themselves pointers to values, hence the double indirection. Dividing by 10
// makes 31, 35 and 33 compare equal, so their order shows whether the sort is stable.
static int compare_ints(const void* a, const void* b, ScriptVM*) {
    return (int)((**(ScriptValue* const*)a).u.i / 10 - (**(ScriptValue* const*)b).u.i / 10);
}

TEST_F(ObjectTest, MergeSortIsStable) {
    ScriptValue a;
    array_new(&a, vm, 6);
    int64_t values[] = {31, 12, 35, 11, 20, 33};
    for (int i = 0; i < 6; i++) array_add_element(vm, a, value_int(values[i]), i);
    ScriptValue** cells = nullptr;
    uint32_t n = array_collect_values(a, &cells, vm);
    array_merge_sort(cells, n, sizeof(ScriptValue*), compare_ints, vm);
    std::vector<ScriptValue> sorted_values;
    // The values are copied out in sorted order before array_renumber rewrites the array, since
    // the cells point to values and do not hold them.
    for (uint32_t i = 0; i < n; i++) sorted_values.push_back(*cells[i]);
    vm_free(cells);
    array_renumber(a, vm, sorted_values.data(), n);
    int64_t sorted[] = {12, 11, 20, 31, 35, 33};
    for (int i = 0; i < 6; i++) EXPECT_EQ(array_lookup(vm, a, i)->u.i, sorted[i]);
}

TEST_F(ObjectTest, PropertiesOfPrimitiveValues) {
    ScriptValue s = str("text");
    uint32_t tag = atom_intern(vm, "tag");
    ScriptValue out;
    EXPECT_EQ(vm_get_property(vm, s, tag, &out, vm->sp, nullptr), 0);
    // Stored on the String prototype, the property is visible on every string.
    object_put_property(vm, vm->type_classes[TagString]->prototype, tag, value_int(3));
    EXPECT_EQ(vm_get_property(vm, str("other"), tag, &out, vm->sp, nullptr), 1);
    EXPECT_EQ(out.u.i, 3);
    EXPECT_EQ(vm_put_property(vm, s, tag, value_int(4), vm->sp, nullptr), 0);  // no own object yet
    // A string needs its own property object before a store can succeed. Once it exists, the same
    // store lands there and the 3 on the shared prototype is not what this string's object holds.
    ScriptObject* own = value_own_properties(vm, s, true);
    EXPECT_EQ(vm_put_property(vm, s, tag, value_int(4), vm->sp, nullptr), 1);
    EXPECT_EQ(object_find_slot(vm, own, tag)->u.i, 4);
    // For a string with its own object, atom_proto answers that object; for an integer there is
    // none to answer.
    EXPECT_EQ(vm_get_property(vm, s, vm->atom_proto, &out, vm->sp, nullptr), 1);
    EXPECT_EQ(out.u.o, own);
    EXPECT_EQ(vm_get_property(vm, value_int(1), vm->atom_proto, &out, vm->sp, nullptr), 0);
}

// A name longer than the heap's largest block cannot be entered in a name
// index. A store that needs the entry fails as "Out of memory" and leaves
// the object as it was; a build of the index that meets the name attaches
// nothing. Every name an index holds stays readable.
TEST_F(ObjectTest, NameIndexFailuresLeaveNoEntryWithoutItsName) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "needs a name of 256 MB";
    std::string long_name(kHeapMaxRequest, 'n');
    uint32_t huge = atom_intern_n(vm, long_name.c_str(), long_name.size());
    uint32_t a = atom_intern(vm, "a");

    ScriptObject* indexed = object_new(vm);
    object_put_property(vm, indexed, a, value_int(1));
    vm_free(object_property_names(vm, indexed));  // builds the index
    // The index already exists, so the store must enter the name and fails. The slot count and the
    // enumeration below show that nothing was half added.
    EXPECT_EQ(protect([&] { object_put_property(vm, indexed, huge, value_int(2)); }), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Out of memory");
    EXPECT_EQ(indexed->slot_count, 1u);
    ScriptValue out, key;
    EXPECT_EQ(object_get_property(vm, indexed, huge, &out), 0);
    EXPECT_EQ(object_enumerate(vm, indexed, 0, &key), 1);
    EXPECT_EQ(text_of(key), "a");
    EXPECT_EQ(object_enumerate(vm, indexed, 1, &key), 0);

    ScriptObject* plain = object_new(vm);
    object_put_property(vm, plain, a, value_int(1));
    object_put_property(vm, plain, huge, value_int(2));  // no index yet: nothing to enter
    // Here the store succeeded and building the index is what fails. The index must stay detached,
    // or a later lookup could meet an incomplete one.
    EXPECT_EQ(protect([&] { vm_free(object_property_names(vm, plain)); }), 0);
    EXPECT_TRUE(!plain->indexes || !plain->indexes->name_index);
    // Once the oversized name is gone the build can succeed, so the earlier failure is not
    // permanent.
    object_delete_property(vm, plain, huge);
    NameIndexEntry** names = object_property_names(vm, plain);
    ASSERT_NE(names[0], nullptr);
    // The entry is read before vm_free releases the list that leads to it.
    EXPECT_STREQ(names[0]->name, "a");
    vm_free(names);
}
