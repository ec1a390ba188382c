// Reading and writing structure members in place, shared by the Struct and
// StructArray classes and the native images.
#pragma once

#include <cstdint>

#include "engine/vm/value.h"
#include "objects/desktop/structs/struct_class.h"

// A member read without an index: arrays give a StructArray view.
constexpr int64_t kStructNoIndex = -1;

void struct_storage_retain(StructStorage* storage);
void struct_storage_release(StructStorage* storage);

// result := a Struct of the class over the storage and layout (both gain a
// reference).
void struct_bind(ScriptVM* vm, ClassDescriptor* cls, StructStorage* storage, StructLayout* layout,
                 ScriptValue* result);
// result := a StructArray over the storage and member (both gain a
// reference); null when the class is not registered.
void struct_array_bind(ScriptVM* vm, StructStorage* storage, StructMember* member, ScriptValue* result);

// Element index of the member (kStructNoIndex for a property read).
void struct_get_member(ScriptVM* vm, StructStorage* storage, StructMember* member, int64_t index,
                       ScriptValue* result);
// Stores into element index; values of the wrong kind and indexes out of
// range change nothing.
void struct_put_member(ScriptVM* vm, StructStorage* storage, StructMember* member, int64_t index,
                       const ScriptValue& value);
