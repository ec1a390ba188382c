// The interpreter's slower operations, kept out of the dispatch loop: element
// and member access, enumeration, deletion and the with-list.
#pragma once

#include "engine/vm/value.h"

// The with-list of a frame (script heap): a count, then the objects of the
// active `with` statements in the order they were entered.
struct WithList {
    uint32_t count;
    uint32_t capacity;
    ScriptValue items[1];
};

WithList* with_list_append(ScriptVM* vm, WithList* list, const ScriptValue& value);

// Element read (container, key) into out.
void interp_load_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key, ScriptValue* out);
// Element store.
void interp_store_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key,
                          const ScriptValue& value);
// Member read: undefined with a warning when not found.
void interp_load_member(ScriptVM* vm, const ScriptValue& target, uint32_t atom, ScriptValue* out);
// Member store.
void interp_store_member(ScriptVM* vm, const ScriptValue& target, uint32_t atom, const ScriptValue& value);
// The step of a for-in loop: item and whether it exists.
bool interp_next_key(ScriptVM* vm, const ScriptValue& container, const ScriptValue& index, ScriptValue* item);
void interp_delete_element(ScriptVM* vm, const ScriptValue& container, const ScriptValue& key);
// Releases a host object's native data at once (delete of a variable).
void interp_release(ScriptVM* vm, ScriptValue* cell);
