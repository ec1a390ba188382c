// Structure layouts: the parsed form of a structure type text, an XML
// document whose first element is the structure and whose child elements
// are its members in order (<x type="int"></x>, with an optional count="N"
// for arrays, and type="struct" for an inline nested structure whose own
// children are its members).
//
// Every offset is absolute from the start of the top-level memory block;
// nested structure elements keep their own copies of their layout already
// moved into place, so access never adds offsets up. Layouts and members are
// reference counted: Struct and StructArray views of nested parts hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vm/value.h"

enum StructKind : uint32_t {
    kStructBoolean = 1,
    kStructChar = 2,
    kStructUnsignedChar = 4,
    kStructShort = 8,
    kStructUnsignedShort = 16,
    kStructInt = 32,
    kStructUnsignedInt = 64,
    kStructInt64 = 128,
    kStructUnsignedInt64 = 256,
    kStructFloat = 512,
    kStructDouble = 1024,
    kStructNested = 2048,
    kStructPointer = 0x10000000,
    kStructString = kStructPointer | kStructChar,
    kStructIntegerKinds = 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256,
    kStructCharKinds = kStructChar | kStructUnsignedChar,
    kStructShortKinds = kStructShort | kStructUnsignedShort,
};

// The default limit on member alignment.
constexpr uint32_t kStructDefaultAlign = 8;

struct StructLayout;

struct StructMember {
    uint32_t kind = 0;
    uint32_t size = 0;          // element size, times count for arrays
    uint32_t element_size = 0;
    uint32_t offset = 0;        // absolute
    bool is_pointer = false;
    int32_t count = -1;         // as written; -1 when absent
    std::string name;           // ANSI
    uint32_t atom = 0;
    std::vector<ScriptValue> cells;        // pointer members: one per element
    std::vector<StructLayout*> elements;   // nested structures: one per element
    int refs = 1;
    StructMember* next = nullptr;

    // Elements reachable by index: max(count, 1).
    uint32_t element_count() const { return count > 1 ? (uint32_t)count : 1; }
    bool is_array() const { return count >= 1; }
};

struct StructLayout {
    uint32_t size = 0;
    uint32_t base = 0;   // where this layout starts in the memory it describes
    uint32_t align = 0;
    StructMember* members = nullptr;
    int refs = 1;
};

// What a member type text denotes.
struct StructMemberType {
    uint32_t kind;
    uint32_t size;  // 0 for a nested structure: its layout gives the size
};

// Reads a member type text ("int", "unsigned short", "char*", "POINT" ...);
// false when it is invalid.
bool ParseMemberType(const std::u16string& text, StructMemberType* out);

// Parses a structure type text with the alignment limit align; null when
// the text is invalid. Named member types are looked up in the globals of
// vm. Running out of memory raises the engine's "Out of memory".
StructLayout* ParseStructType(ScriptVM* vm, const std::u16string& text, uint32_t align);
// The same for the text held by the global of that name (null when it holds
// no string).
StructLayout* ParseNamedStructType(ScriptVM* vm, const char* name, uint32_t align);

// A deep copy moved by delta bytes; pointer cells are copied when
// copy_cells is set, else left undefined.
StructLayout* struct_layout_copy(const StructLayout* layout, int64_t delta, bool copy_cells);

void struct_layout_retain(StructLayout* layout);
void struct_layout_release(StructLayout* layout);
void struct_member_retain(StructMember* member);
void struct_member_release(StructMember* member);

// The member named by atom, or null.
StructMember* struct_find_member(const StructLayout* layout, uint32_t atom);

// Reports every value held in pointer cells, nested layouts included.
void struct_layout_mark(ScriptVM* vm, const StructLayout* layout);
void struct_member_mark(ScriptVM* vm, const StructMember* member);
