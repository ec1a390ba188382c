/*
 * Keeps a script object's properties in numbered slots, with values, atoms and attribute bytes
 * side by side in one heap block. Lookup by atom scans the slots until the object is large enough
 * for a hash index; string keys use a second index by name, built on first need; integer keys are
 * slot numbers. Named slots added later pass through new_named_slot and removed ones through
 * free_slot, which keep both indexes in step. Deleting marks a slot for reuse and moves no other
 * slot, so slot numbers stay valid, but growth moves the block and ends the life of pointers into
 * it.
 */
#include "engine/vm/object.h"

#include <cstring>

#include "engine/vm/check.h"
#include "engine/vm/error.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

ScriptObject* object_new(ScriptVM* vm) {
    // A cleared object is a valid empty one: no slots, no block and no indexes.
    ScriptObject* o = (ScriptObject*)heap_alloc_cleared(vm, sizeof(ScriptObject));
    return o;
}

static void ensure_slot_capacity(ScriptVM* vm, ScriptObject* o, uint64_t wanted);
static void set_slot(ScriptObject* o, uint32_t s, uint32_t atom, const ScriptValue& value);

// The __proto__ slot is an empty object's first named slot: no lookup, no
// index to enter it in.
ScriptObject* object_new_with_proto(ScriptVM* vm, ScriptObject* proto) {
    ScriptObject* o = object_new(vm);
    ensure_slot_capacity(vm, o, 1);
    // The count goes up first because set_slot asserts that the slot lies below it.
    o->slot_count = 1;
    // A missing prototype is stored as null, so the slot exists and object_prototype answers
    // nullptr for it.
    set_slot(o, 0, vm->atom_proto, proto ? value_object(proto) : value_null());
    return o;
}

// Created on first need, so a small object whose properties are only added and read by atom
// carries no index block.
static ObjectIndexes* indexes_of(ScriptVM* vm, ScriptObject* o) {
    if (!o->indexes) o->indexes = (ObjectIndexes*)heap_alloc_cleared(vm, sizeof(ObjectIndexes));
    return o->indexes;
}

// ---- the private atom index -------------------------------------------------

static uint32_t atom_bucket(uint32_t atom, uint32_t capacity) { return (atom * 2654435761u) & (capacity - 1); }

// The atom index's capacity is a power of two, more than twice the number of
// named slots (new_named_slot grows it by the slot count, which bounds
// them), so a probe always meets an empty bucket and ends.
static bool atom_index_sound(const ObjectIndexes* x) {
    uint32_t capacity = x->atom_index_capacity;
    return capacity && (capacity & (capacity - 1)) == 0 &&
           heap_block_size(x->atom_index) >= (size_t)capacity * 2 * sizeof(uint32_t);
}

// One block holds slot_capacity cells, atoms and attribute bytes; the first
// slot_count of them are in use.
static bool slots_sound(const ScriptObject* o) {
    return o->slot_count <= o->slot_capacity &&
           (!o->values || heap_block_size(o->values) >= (size_t)o->slot_capacity * kObjectSlotBytes);
}

// Each pair is {atom + 1, slot}; the added one leaves 0 free to mark an empty bucket, even for
// atom 0. An atom already present gets the new slot number.
static void atom_index_insert(ObjectIndexes* x, uint32_t atom, uint32_t slot) {
    uint32_t mask = x->atom_index_capacity - 1;
    for (uint32_t i = atom_bucket(atom, x->atom_index_capacity);; i = (i + 1) & mask) {
        uint32_t* pair = &x->atom_index[i * 2];
        if (pair[0] == 0 || pair[0] == atom + 1) {
            pair[0] = atom + 1;
            pair[1] = slot;
            return;
        }
    }
}

static void atom_index_rebuild(ScriptVM* vm, ScriptObject* o, uint32_t capacity) {
    ObjectIndexes* x = indexes_of(vm, o);
    // The new table is allocated before the old one is released, so running out of memory leaves
    // the old index usable.
    uint32_t* table = (uint32_t*)heap_alloc_cleared(vm, (size_t)capacity * 2 * sizeof(uint32_t));
    if (x->atom_index) heap_free(vm, x->atom_index);
    x->atom_index = table;
    x->atom_index_capacity = capacity;
    const uint32_t* atoms = object_slot_atoms(o);
    // Unnamed and freed slots are left out; a slot being added is not yet marked with its atom, so
    // new_named_slot enters it after the rebuild.
    for (uint32_t s = 0; s < o->slot_count; s++)
        if (atoms[s] < kSlotUnnamed) atom_index_insert(x, atoms[s], s);
}

// Backward-shift deletion keeps probe sequences intact without tombstones.
static void atom_index_remove(ObjectIndexes* x, uint32_t atom) {
    uint32_t mask = x->atom_index_capacity - 1;
    uint32_t i = atom_bucket(atom, x->atom_index_capacity);
    while (x->atom_index[i * 2] != atom + 1) {
        if (x->atom_index[i * 2] == 0) return;
        i = (i + 1) & mask;
    }
    // Emptying bucket i could cut off entries further along the same run, since a probe stops at
    // the first empty bucket. Each later entry is therefore tested and, if needed, moved back into
    // the hole, which then moves to where that entry was.
    for (uint32_t j = (i + 1) & mask; x->atom_index[j * 2] != 0; j = (j + 1) & mask) {
        uint32_t home = atom_bucket(x->atom_index[j * 2] - 1, x->atom_index_capacity);
        // An entry may move only if its home bucket is not after the hole on the way to j, counted
        // around the end of the table. With 32 buckets, hole 30 and an entry at 1: home 29 moves,
        // home 0 stays, because a probe from 0 does not pass bucket 30.
        bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            x->atom_index[i * 2] = x->atom_index[j * 2];
            x->atom_index[i * 2 + 1] = x->atom_index[j * 2 + 1];
            i = j;
        }
    }
    // Clearing the key is enough; the slot word of an empty bucket is not read.
    x->atom_index[i * 2] = 0;
}

// Looks at the object's own slots only. The result is 64 bits wide so that -1 stays distinct from
// every 32-bit slot number.
static int64_t find_slot_number(ScriptObject* o, uint32_t atom) {
    QV_ASSERT(slots_sound(o));
    if (o->indexes && o->indexes->atom_index) {
        const ObjectIndexes* x = o->indexes;
        QV_ASSERT(atom_index_sound(x));
        uint32_t mask = x->atom_index_capacity - 1;
        for (uint32_t i = atom_bucket(atom, x->atom_index_capacity);; i = (i + 1) & mask) {
            const uint32_t* pair = &x->atom_index[i * 2];
            if (pair[0] == atom + 1) return pair[1];
            if (pair[0] == 0) return -1;
        }
    }
    const uint32_t* atoms = object_slot_atoms(o);
    for (uint32_t s = 0; s < o->slot_count; s++)
        if (atoms[s] == atom) return s;
    return -1;
}

// ---- the name index -----------------------------------------------------------

// Every entry on a chain has its name: both blocks are allocated before the
// entry is linked, so running out of memory leaves the index as it was.
static void name_index_enter(ScriptVM* vm, NameIndexEntry** heads, uint32_t* counts, const char* name,
                             uint32_t slot) {
    uint32_t length = (uint32_t)strlen(name);
    uint32_t chain = string_hash(name, length) & (kObjectNameChains - 1);
    // A name already on the chain just gets the new slot, leaving the count unchanged:
    // object_enumerate relies on counts[chain] being the exact chain length.
    for (NameIndexEntry* e = heads[chain]; e; e = e->next) {
        if (e->length == length && memcmp(e->name, name, length) == 0) {
            e->slot = slot;
            return;
        }
    }
    char* copy = (char*)heap_alloc(vm, (size_t)length + 1);
    memcpy(copy, name, (size_t)length + 1);
    NameIndexEntry* e = (NameIndexEntry*)heap_alloc(vm, sizeof(NameIndexEntry));
    e->name = copy;
    e->next = heads[chain];
    e->length = length;
    e->slot = slot;
    // New entries go to the front of the chain, so each chain runs from newest to oldest.
    heads[chain] = e;
    counts[chain]++;
}

static void name_index_remove(ObjectIndexes* x, const char* name) {
    uint32_t length = (uint32_t)strlen(name);
    uint32_t chain = string_hash(name, length) & (kObjectNameChains - 1);
    // link points at whichever pointer leads to the entry, so the head of the chain needs no
    // separate case.
    for (NameIndexEntry** link = &x->name_index[chain]; *link; link = &(*link)->next) {
        NameIndexEntry* e = *link;
        if (e->length == length && memcmp(e->name, name, length) == 0) {
            *link = e->next;
            x->index_counts[chain]--;
            return;
        }
    }
}

// The index is attached only when it holds every named slot; a build that
// runs out of memory leaves none (the allocator never collects, so the
// blocks made so far need no roots meanwhile).
static ObjectIndexes* name_index_build(ScriptVM* vm, ScriptObject* o) {
    ObjectIndexes* x = indexes_of(vm, o);
    if (x->name_index) return x;
    NameIndexEntry** heads = (NameIndexEntry**)heap_alloc_cleared(vm, kObjectNameChains * sizeof(NameIndexEntry*));
    uint32_t* counts = (uint32_t*)heap_alloc_cleared(vm, kObjectNameChains * sizeof(uint32_t));
    // Once attached, the index is not rebuilt; new_named_slot and free_slot update it from then
    // on.
    for (uint32_t s = 0; s < o->slot_count; s++) {
        uint32_t atom = object_slot_atoms(o)[s];
        if (atom < kSlotUnnamed) name_index_enter(vm, heads, counts, atom_name(vm, atom), s);
    }
    x->name_index = heads;
    x->index_counts = counts;
    return x;
}

// Compares length and bytes, so name needs no terminator.
static int64_t name_index_find(const ObjectIndexes* x, const char* name, size_t length) {
    uint32_t chain = string_hash(name, length) & (kObjectNameChains - 1);
    for (NameIndexEntry* e = x->name_index[chain]; e; e = e->next)
        if (e->length == length && memcmp(e->name, name, length) == 0) return e->slot;
    return -1;
}

// ---- slots ------------------------------------------------------------------------

// Capacities fill their power-of-two heap block: 3 slots in 64 bytes, 6 in
// 128, and so on (the values first, so they stay 8-byte aligned).
static void ensure_slot_capacity(ScriptVM* vm, ScriptObject* o, uint64_t wanted) {
    if (wanted <= o->slot_capacity) return;
    // Bounding the request first keeps the doubling below from running away; the second check is
    // needed because rounding up to a power of two can pass the limit again. With room for 3
    // slots, wanting 4 moves from a 64-byte block to a 128-byte one with room for 6.
    if (wanted * kObjectSlotBytes > kHeapMaxRequest) vm_raise_out_of_memory(vm);
    uint64_t block = 64;
    while (block / kObjectSlotBytes < wanted || block <= (uint64_t)o->slot_capacity * kObjectSlotBytes) block *= 2;
    if (block > kHeapMaxRequest) vm_raise_out_of_memory(vm);
    uint32_t capacity = (uint32_t)(block / kObjectSlotBytes);
    ScriptValue* values = (ScriptValue*)heap_alloc(vm, (size_t)capacity * kObjectSlotBytes);
    // The atoms start right after the last value cell, so their place depends on the capacity.
    // That is why the three arrays are copied one by one, and before o->values and
    // o->slot_capacity change.
    uint32_t* atoms = (uint32_t*)(values + capacity);
    uint8_t* attributes = (uint8_t*)(atoms + capacity);
    if (o->slot_count) {
        memcpy(values, o->values, o->slot_count * sizeof(ScriptValue));
        memcpy(atoms, object_slot_atoms(o), o->slot_count * sizeof(uint32_t));
        memcpy(attributes, object_slot_attributes(o), o->slot_count);
    }
    if (o->values) heap_free(vm, o->values);
    o->values = values;
    o->slot_capacity = capacity;
}

// Fills all three parts of a slot, because new blocks are not cleared and a reused slot still has
// its old attribute byte. The slot count must already cover s.
static void set_slot(ScriptObject* o, uint32_t s, uint32_t atom, const ScriptValue& value) {
    QV_ASSERT(s < o->slot_count && slots_sound(o));
    o->values[s] = value;
    object_slot_atoms(o)[s] = atom;
    object_slot_attributes(o)[s] = 0;
}

// Enters nothing in the indexes, so it suits only slots without a name, such as the fillers of
// object_put_by_key.
static uint32_t append_slot(ScriptVM* vm, ScriptObject* o, uint32_t atom, const ScriptValue& value) {
    ScriptValue copy = value;  // value may live in the slots this call moves
    ensure_slot_capacity(vm, o, (uint64_t)o->slot_count + 1);
    uint32_t s = o->slot_count++;
    set_slot(o, s, atom, copy);
    return s;
}

// The stack starts with room for 8 numbers and doubles when full; the last slot freed is the first
// one reused.
static void push_freed(ScriptVM* vm, ScriptObject* o, uint32_t slot) {
    ObjectIndexes* x = indexes_of(vm, o);
    if (x->freed_count == x->freed_capacity) {
        uint32_t capacity = x->freed_capacity ? x->freed_capacity * 2 : 8;
        uint32_t* stack = (uint32_t*)heap_alloc(vm, (size_t)capacity * sizeof(uint32_t));
        if (x->freed_count) memcpy(stack, x->freed, x->freed_count * sizeof(uint32_t));
        if (x->freed) heap_free(vm, x->freed);
        x->freed = stack;
        x->freed_capacity = capacity;
    }
    x->freed[x->freed_count++] = slot;
}

static int64_t pop_freed(ScriptObject* o) {
    ObjectIndexes* x = o->indexes;
    while (x && x->freed_count) {
        uint32_t s = x->freed[--x->freed_count];
        // A number counts only if its slot is still marked as freed; others are dropped and the
        // search goes on.
        if (s < o->slot_count && object_slot_atoms(o)[s] == kSlotFreed) return s;
    }
    return -1;
}

// A new named slot: the last freed one, else a new one at the end. Every
// allocation (slot room, index room, the name's entry) comes before the
// slot is filled, so running out of memory leaves no slot that an index
// misses.
static uint32_t new_named_slot(ScriptVM* vm, ScriptObject* o, uint32_t atom, const ScriptValue& value) {
    // Without an indexes block there is no freed stack either, so no reusable slot is passed over.
    if (!o->indexes && o->slot_count < o->slot_capacity && o->slot_count + 1 < kObjectAtomIndexMin) {
        // Room at the end and nothing to keep in step: the common case of
        // a small object gaining a property.
        uint32_t s = o->slot_count++;
        // No copy of value is needed on this path, since no block moves.
        set_slot(o, s, atom, value);
        return s;
    }
    ScriptValue copy = value;  // value may live in the slots this call moves
    int64_t reused = pop_freed(o);
    if (reused < 0) ensure_slot_capacity(vm, o, (uint64_t)o->slot_count + 1);
    uint32_t s = reused >= 0 ? (uint32_t)reused : o->slot_count;
    uint32_t count_after = reused >= 0 ? o->slot_count : o->slot_count + 1;
    ObjectIndexes* x = o->indexes;
    if (x && x->atom_index) {
        // Keeps the table less than half full: with 32 buckets a count of 15 still fits (16 * 2 =
        // 32), while 16 doubles it to 64. Starting at 32 and doubling also keeps the capacity a
        // power of two, which the probe mask needs.
        if ((count_after + 1) * 2 > x->atom_index_capacity) atom_index_rebuild(vm, o, x->atom_index_capacity * 2);
    } else if (count_after >= kObjectAtomIndexMin) {
        atom_index_rebuild(vm, o, 32);
    }
    QV_ASSERT(!o->indexes || !o->indexes->atom_index || atom_index_sound(o->indexes));
    // Read again because the rebuild above may have created the indexes block.
    x = o->indexes;
    if (x && x->name_index) name_index_enter(vm, x->name_index, x->index_counts, atom_name(vm, atom), s);
    // Nothing from here on allocates, so slot, count and atom index change together.
    if (reused < 0) o->slot_count++;
    set_slot(o, s, atom, copy);
    if (x && x->atom_index) atom_index_insert(x, atom, s);
    return s;
}

static void free_slot(ScriptVM* vm, ScriptObject* o, uint32_t s) {
    uint32_t atom = object_slot_atoms(o)[s];
    // Both indexes must drop the slot while its atom is still there, since the atom gives the key
    // and the name to remove.
    if (atom < kSlotUnnamed && o->indexes) {
        if (o->indexes->atom_index) atom_index_remove(o->indexes, atom);
        if (o->indexes->name_index) name_index_remove(o->indexes, atom_name(vm, atom));
    }
    object_slot_atoms(o)[s] = kSlotFreed;
    // An integer key can still read a freed slot, and finds undefined there instead of the old
    // value.
    o->values[s] = value_undefined();
    push_freed(vm, o, s);
}

// ---- operations -------------------------------------------------------------------

ScriptValue* object_find_slot(ScriptVM*, ScriptObject* object, uint32_t atom) {
    int64_t s = find_slot_number(object, atom);
    return s < 0 ? nullptr : &object->values[s];
}

ScriptObject* object_prototype(ScriptVM* vm, ScriptObject* object) {
    ScriptValue* proto = object_find_slot(vm, object, vm->atom_proto);
    // A __proto__ slot holding null or another non-object value ends the chain.
    return proto && proto->tag == TagObject ? proto->u.o : nullptr;
}

// Walks from the object up its prototypes and takes the first match. own_slot is set only for a
// match on the object itself; an inherited or missing property leaves it at -1.
int object_get_property_at(ScriptVM* vm, ScriptObject* object, uint32_t atom, ScriptValue* out, int64_t* own_slot) {
    *own_slot = -1;
    // The step limit ends the walk even when prototypes form a cycle; the property then counts as
    // missing.
    for (uint32_t steps = 0; object && steps < kPrototypeChainLimit; steps++) {
        int64_t s = find_slot_number(object, atom);
        if (s >= 0) {
            *out = object->values[s];
            if (steps == 0) *own_slot = s;
            return 1;
        }
        object = object_prototype(vm, object);
    }
    *out = value_undefined();
    return 0;
}

int object_get_property(ScriptVM* vm, ScriptObject* object, uint32_t atom, ScriptValue* out) {
    int64_t ignored;
    return object_get_property_at(vm, object, atom, out, &ignored);
}

bool object_has_property(ScriptVM* vm, ScriptObject* object, uint32_t atom) {
    ScriptValue ignored;
    return object_get_property(vm, object, atom, &ignored) != 0;
}

// Writes to the object itself: a property found only on a prototype is not changed but hidden by a
// new slot here. Returns the slot number.
uint32_t object_put_property(ScriptVM* vm, ScriptObject* object, uint32_t atom, const ScriptValue& value) {
    int64_t s = find_slot_number(object, atom);
    if (s >= 0) {
        object->values[s] = value;
        return (uint32_t)s;
    }
    return new_named_slot(vm, object, atom, value);
}

// An inherited property is left alone, and a missing one is no error.
void object_delete_property(ScriptVM* vm, ScriptObject* object, uint32_t atom) {
    int64_t s = find_slot_number(object, atom);
    if (s >= 0) free_slot(vm, object, (uint32_t)s);
}

// The array is indexed by slot number, with null for slots that have no name. It belongs to the
// caller, while the entries stay with the object's name index. An empty object still gets an array
// of one.
NameIndexEntry** object_property_names(ScriptVM* vm, ScriptObject* object) {
    ObjectIndexes* x = name_index_build(vm, object);
    NameIndexEntry** names = (NameIndexEntry**)vm_calloc(vm, object->slot_count ? object->slot_count : 1,
                                                         sizeof(NameIndexEntry*));
    for (uint32_t c = 0; c < kObjectNameChains; c++)
        for (NameIndexEntry* e = x->name_index[c]; e; e = e->next)
            if (e->slot < object->slot_count && object_slot_atoms(object)[e->slot] != kSlotFreed) names[e->slot] = e;
    return names;
}

static int64_t slot_by_string_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key, char** ansi_out) {
    // Built before the key is converted, so a failure here leaves no text buffer behind.
    ObjectIndexes* x = name_index_build(vm, object);
    char* ansi = string_to_ansi(vm, key);
    int64_t s = name_index_find(x, ansi, strlen(ansi));
    // With ansi_out the caller takes over the text and must release it with vm_free.
    if (ansi_out) *ansi_out = ansi; else vm_free(ansi);
    return s;
}

// Reads own slots only, without the prototypes. A negative or too large integer, an unknown name
// or a key of another type gives undefined. out must not be the key's own storage, as it is
// overwritten first.
void object_get_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key, ScriptValue* out) {
    *out = value_undefined();
    if (key.tag == TagInteger) {
        QV_ASSERT(slots_sound(object));
        if (key.u.i >= 0 && (uint64_t)key.u.i < object->slot_count) *out = object->values[key.u.i];
    } else if (key.tag == TagString) {
        int64_t s = slot_by_string_key(vm, object, key, nullptr);
        if (s >= 0) *out = object->values[s];
    }
}

void object_put_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key, const ScriptValue& value) {
    if (key.tag == TagInteger) {
        // Negative keys are ignored without an error.
        if (key.u.i < 0) return;
        uint64_t k = (uint64_t)key.u.i;
        if (k >= object->slot_count) {
            // Checked before the growth so that a huge key fails at once rather than filling slots
            // up to it.
            if (k >= kHeapMaxRequest / kObjectSlotBytes) vm_raise_out_of_memory(vm);
            // Reserves the whole range at once, so the loop below does not regrow the block. With
            // one slot in use, key 3 appends slots 1, 2 and 3 as unnamed and undefined, then
            // stores into 3.
            ensure_slot_capacity(vm, object, k + 1);
            while (object->slot_count <= k) append_slot(vm, object, kSlotUnnamed, value_undefined());
        }
        object->values[k] = value;
    } else if (key.tag == TagString) {
        char* ansi = nullptr;
        // The converted text is kept because a new name still has to be interned as an atom.
        int64_t s = slot_by_string_key(vm, object, key, &ansi);
        if (s >= 0) {
            vm_free(ansi);
            object->values[s] = value;
            return;
        }
        uint32_t atom;
        // Interning can throw, and the text must be released on that path too before the error
        // goes on.
        try {
            atom = atom_intern(vm, ansi);
        } catch (...) {
            vm_free(ansi);
            throw;
        }
        vm_free(ansi);
        // The name index exists by now, so new_named_slot also enters the new name there and the
        // next string lookup finds it.
        object_put_property(vm, object, atom, value);
    }
}

void object_delete_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key) {
    if (key.tag == TagInteger) {
        // Testing for a freed slot keeps the same number from being pushed on the freed stack
        // twice.
        if (key.u.i >= 0 && (uint64_t)key.u.i < object->slot_count && object_slot_atoms(object)[key.u.i] != kSlotFreed)
            free_slot(vm, object, (uint32_t)key.u.i);
    } else if (key.tag == TagString) {
        // Freed slots have left the name index, so a slot found by name needs no such test.
        int64_t s = slot_by_string_key(vm, object, key, nullptr);
        if (s >= 0) free_slot(vm, object, (uint32_t)s);
    }
}

// Answers the n-th name in chain order, not in the order of insertion. Adding or deleting a
// property between calls can shift the positions. A negative n or one past the last name gives 0
// and undefined.
int object_enumerate(ScriptVM* vm, ScriptObject* object, int64_t n, ScriptValue* out) {
    ObjectIndexes* x = name_index_build(vm, object);
    *out = value_undefined();
    if (n < 0) return 0;
    for (uint32_t c = 0; c < kObjectNameChains; c++) {
        // Whole chains are skipped by their counts: with counts 2, 0, 3 and n = 3, the first chain
        // leaves 1, the empty one changes nothing, and the second entry of the third chain is the
        // answer.
        if ((uint64_t)n >= x->index_counts[c]) {
            n -= x->index_counts[c];
            continue;
        }
        NameIndexEntry* e = x->name_index[c];
        while (n-- > 0) e = e->next;
        string_from_ansi(vm, out, e->name, e->length);
        return 1;
    }
    return 0;
}
