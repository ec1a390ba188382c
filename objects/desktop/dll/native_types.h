// Native type descriptors: the C types of native-call parameters and
// results, by type name or from a DllParam.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/value.h"

enum NativeTypeCode : uint32_t {
    kNativeVoid = 0,
    kNativeChar = 1,
    kNativeByte = 2,
    kNativeShort = 3,
    kNativeUShort = 4,
    kNativeLong = 5,   // also int and Boolean
    kNativeULong = 6,
    kNativeInt64 = 7,  // signed and unsigned alike
    kNativeFloat = 8,
    kNativeDouble = 9,
    kNativePointer = 10,
    kNativeStruct = 11,  // a structure, or a raw buffer of size bytes
};

enum NativeCallFlags : uint32_t {
    kNativeCdecl = 4,
    kNativeFloatResult = 8,
    kNativeDoubleResult = 16,
    kNativeStdcall = 32,  // also pascal
    kNativeFastcall = 64,
};

struct NativeType {
    uint32_t is_pointer = 0;  // 1: passed as the address of a buffer holding the value
    uint32_t type_code = kNativeVoid;
    uint32_t size = 0;
    bool has_struct_name = false;
    std::u16string struct_name;  // a global holding a structure type text
};

// Looks a type name up: the fixed names (case-insensitively), else a
// structure type name with an optional trailing "*". False when the name
// is neither.
bool native_type_from_name(ScriptVM* vm, const std::u16string& name, NativeType* out);

// The flags of a calling-convention name (case-insensitively); 0 for any
// other text.
uint32_t native_convention_flags(const std::u16string& name);

// The bytes a parameter takes in the argument block: 4 for a pointer, else
// its size rounded up to whole 32-bit words.
uint64_t native_argument_bytes(const NativeType& type);

// The most argument bytes a function may take; the words go onto the
// machine stack.
constexpr uint64_t kNativeMaxArgumentBytes = 0x10000;
