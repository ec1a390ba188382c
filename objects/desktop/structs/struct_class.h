// The Struct and StructArray classes: C structures for scripts, laid out by
// a structure type text, with members read and written in place at their
// native widths; and the native images through which native calls pass
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/vm/value.h"
#include "objects/desktop/structs/struct_layout.h"

// Registers Struct (global "Struct"), then StructArray.
void Struct_Register(ScriptVM* vm);
void StructArray_Register(ScriptVM* vm);

// The native memory block of a structure, shared by the Struct that made it
// and every view of its parts.
struct StructStorage {
    uint8_t* memory;
    int refs;
};

// Instance data of a Struct: its storage and the layout (for a view of a
// nested member, the element's layout inside the parent's memory).
struct StructData {
    StructStorage* storage;
    StructLayout* layout;
};

// The instance data of a Struct value, or null.
StructData* Struct_DataOf(ScriptVM* vm, const ScriptValue& value);

// The current alignment limit, the same for every interpreter.
uint32_t StructAlignLimit();

// A structure's copy in native memory (from native_alloc) with every
// pointer member's slot filled, and what was made to fill them.
struct NativeImage {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    std::vector<void*> buffers;          // what the pointer slots point at
    std::vector<NativeImage> nested;     // images of Structs held in pointer members
};

// The size of the layout parsed from the text held by the global of that
// name; 0 when it holds no string or the text is invalid.
uint32_t StructTypeSize(ScriptVM* vm, const char* name);
// Makes the image of the Struct; false (nothing made) when native memory
// runs out.
bool StructToNative(ScriptVM* vm, const StructData* data, NativeImage* image);
// Frees what StructToNative made for the image's pointer slots, nested
// images with everything of theirs included; image->bytes stays for the
// caller to free with native_free.
void FreeNativeImage(NativeImage* image);
// result := a new Struct holding a copy of size bytes at address, laid out
// like the model Struct, or by the structure type named by a string; its
// pointer members are read back through the copied pointers as the model's
// values say (with a type name: the pointers themselves as integers).
// Undefined when the size differs from the structure's.
void StructFromNative(ScriptVM* vm, const ScriptValue& model_or_name, uint32_t address, uint32_t size,
                      ScriptValue* result);
