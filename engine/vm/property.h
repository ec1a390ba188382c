// Member access on any value: objects, host objects and the primitive types
// served by per-type classes.
#pragma once

#include "engine/vm/value.h"

// Saves sp and the resume position for host procedures, then reads. Answers
// 1 when found.
int vm_get_property(ScriptVM* vm, const ScriptValue& value, uint32_t atom, ScriptValue* out, ScriptValue* sp,
                    const uint32_t* resume);
// Stores only where the property already exists (own or inherited); answers
// 1 when stored.
int vm_put_property(ScriptVM* vm, const ScriptValue& value, uint32_t atom, const ScriptValue& stored,
                    ScriptValue* sp, const uint32_t* resume);

// The own property object of a string, array or function (made with the
// class prototype when create is set), else null.
ScriptObject* value_own_properties(ScriptVM* vm, const ScriptValue& value, bool create);
// Replaces the own property object of a string, array or function.
void value_replace_own_properties(const ScriptValue& value, ScriptObject* object);
// The prototype object of the value's per-type class, or null.
ScriptObject* value_class_prototype(ScriptVM* vm, const ScriptValue& value);
