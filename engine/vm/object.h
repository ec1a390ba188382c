// Objects: a table of named slots with a prototype chain through the slot
// named "__proto__" (atom 0).
//
// Two indexes sit beside the slots. The name index (128 chains of ANSI names,
// built on first need) serves access by string key, enumeration and name
// listing; its chain order is the for-in order. The atom index (private, an
// open-addressing table built once an object has kObjectAtomIndexMin slots)
// makes lookup by atom constant time. Every named slot's atom is unique
// within its object, so "the first slot with the atom" is the only one.
#pragma once

#include "engine/vm/value.h"

enum : uint32_t {
    kSlotFreed = 0xFFFFFFFFu,    // a deleted slot, reused by the next new property
    kSlotUnnamed = 0xFFFFFFFEu,  // made by a store by position; reached by position only
    kObjectNameChains = 128,
    kObjectAtomIndexMin = 8,
    kPrototypeChainLimit = 4096,  // longer chains are treated as cycles and end the walk
};

struct NameIndexEntry {
    NameIndexEntry* next;
    char* name;
    uint32_t length;
    uint32_t slot;
};

// The indexes and the freed-slot stack, made on an object's first need.
struct ObjectIndexes {
    NameIndexEntry** name_index;  // 128 chain heads, null until needed
    uint32_t* index_counts;       // entries per chain
    uint32_t* atom_index;         // pairs of atom + 1 and slot; 0 marks an empty bucket
    uint32_t* freed;              // stack of freed slot numbers, the last freed on top
    uint32_t atom_index_capacity;
    uint32_t freed_count;
    uint32_t freed_capacity;
};

// Slot s of an object is its value cell values[s], its atom
// object_slot_atoms(o)[s] and its attribute byte object_slot_attributes(o)[s]:
// one heap block holds the slot_capacity cells, then the atoms, then the
// attribute bytes, so three slots (a small record with its __proto__) fit
// one 64-byte block.
struct ScriptObject {
    ScriptValue* values;
    uint32_t slot_count;
    uint32_t slot_capacity;
    ObjectIndexes* indexes;  // private; null until needed
};
static_assert(sizeof(ScriptObject) <= 32, "an object record fits 32 bytes");

enum : uint32_t { kObjectSlotBytes = sizeof(ScriptValue) + sizeof(uint32_t) + 1 };

inline uint32_t* object_slot_atoms(const ScriptObject* o) { return (uint32_t*)(o->values + o->slot_capacity); }
inline uint8_t* object_slot_attributes(const ScriptObject* o) {
    return (uint8_t*)(object_slot_atoms(o) + o->slot_capacity);
}

ScriptObject* object_new(ScriptVM* vm);
// An object whose __proto__ slot holds proto (null: no slot).
ScriptObject* object_new_with_proto(ScriptVM* vm, ScriptObject* proto);
int object_get_property(ScriptVM* vm, ScriptObject* object, uint32_t atom, ScriptValue* out);
// As object_get_property; *own_slot is the object's own slot that held the
// value, or -1 when it came from the chain or was not found.
int object_get_property_at(ScriptVM* vm, ScriptObject* object, uint32_t atom, ScriptValue* out, int64_t* own_slot);
ScriptValue* object_find_slot(ScriptVM* vm, ScriptObject* object, uint32_t atom);
// Answers the slot that now holds the value.
uint32_t object_put_property(ScriptVM* vm, ScriptObject* object, uint32_t atom, const ScriptValue& value);
void object_delete_property(ScriptVM* vm, ScriptObject* object, uint32_t atom);
NameIndexEntry** object_property_names(ScriptVM* vm, ScriptObject* object);
void object_get_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key, ScriptValue* out);
void object_put_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key, const ScriptValue& value);
void object_delete_by_key(ScriptVM* vm, ScriptObject* object, const ScriptValue& key);
int object_enumerate(ScriptVM* vm, ScriptObject* object, int64_t n, ScriptValue* out);
// The prototype: the __proto__ slot's value when it is an object, else null.
ScriptObject* object_prototype(ScriptVM* vm, ScriptObject* object);
// Slot hints (member access sites remember where they last found their
// atom): the value cell of slot `hint` when that slot is in use and carries
// the atom, else null. Named slots carry distinct atoms, so a hit is the
// slot every lookup would find first.
inline ScriptValue* object_slot_at_hint(const ScriptObject* o, uint32_t atom, uint32_t hint) {
    return hint < o->slot_count && object_slot_atoms(o)[hint] == atom ? &o->values[hint] : nullptr;
}
// Whether the property exists on the object or its chain.
bool object_has_property(ScriptVM* vm, ScriptObject* object, uint32_t atom);
