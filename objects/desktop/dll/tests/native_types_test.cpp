// Type names and conventions of native calls.
#include <gtest/gtest.h>

#include "engine/corelib/tests/test_text.h"
#include "objects/desktop/dll/native_types.h"
#include "objects/desktop/structs/tests/struct_vm.h"

namespace {

// Checks type names against a table of expected pointer flag, code and size, then convention names
// against their flag values, and last how a type's size becomes argument bytes. The name lookup
// needs a script engine because a structure is named by a script global.
TEST(NativeTypes, Names)
{
    StructVm s;
    // RECT is structure text of four 4-byte longs, hence size 16. NUM shows that a global holding
    // a plain number is refused, and "rect" that structure names are case-sensitive although
    // built-in names are not.
    s.evaluate("RECT = '<RECT><l type=\"long\"></l><t type=\"long\"></t><r type=\"long\"></r><b type=\"long\"></b></RECT>';"
          "NUM = 4;");
    struct Case {
        const char* name;
        bool valid;
        // A pointer to a basic type has size 4, but RECT* keeps the structure's 16.
        uint32_t is_pointer, code, size;
    } cases[] = {
        {"void", true, 0, 0, 0},         {"VOID*", true, 0, 10, 4},        {"char", true, 0, 1, 1},
        {"string", true, 1, 1, 4},       {"String", true, 1, 1, 4},        {"STRING*", true, 0, 10, 4},
        {"widestring", true, 1, 3, 4},   {"ushort", true, 0, 4, 2},        {"unsigned short*", true, 1, 4, 4},
        {"Long", true, 0, 5, 4},         {"ulong*", true, 1, 6, 4},        {"longlong", true, 0, 7, 8},
        {"unsigned int64", true, 0, 7, 8}, {"int64*", true, 1, 7, 4},      {"float", true, 0, 8, 4},
        {"double*", true, 1, 9, 4},      {"pointer*", true, 0, 10, 4},     {"Boolean", true, 0, 5, 4},
        {"boolean*", true, 1, 5, 4},     {"unsigned char", true, 0, 2, 1}, {"byte*", true, 1, 2, 4},
        {"RECT", true, 0, 11, 16},       {"RECT*", true, 1, 11, 16},
        {"rect", false, 0, 0, 0},        {"NUM", false, 0, 0, 0},          {"nothing", false, 0, 0, 0},
        {"", false, 0, 0, 0},            {"*", false, 0, 0, 0},            {"unsigned long", true, 0, 6, 4},
    };
    for (const Case& c : cases) {
        NativeType type;
        ASSERT_EQ(c.valid, native_type_from_name(s.vm, U(c.name), &type)) << c.name;
        // A refused name has no expected type, so its row ends here.
        if (!c.valid) continue;
        EXPECT_EQ(c.is_pointer, type.is_pointer) << c.name;
        EXPECT_EQ(c.code, type.type_code) << c.name;
        EXPECT_EQ(c.size, type.size) << c.name;
        EXPECT_EQ(c.code == 11, type.has_struct_name) << c.name;
    }
}

TEST(NativeTypes, ConventionsAndArgumentBytes)
{
    EXPECT_EQ(4u, native_convention_flags(u"CDECL"));
    EXPECT_EQ(32u, native_convention_flags(u"stdcall"));
    EXPECT_EQ(32u, native_convention_flags(u"Pascal"));
    EXPECT_EQ(64u, native_convention_flags(u"fastcall"));
    EXPECT_EQ(0u, native_convention_flags(u"thiscall"));
    NativeType t;
    t.size = 1;
    EXPECT_EQ(4u, native_argument_bytes(t));
    t.size = 9;
    EXPECT_EQ(12u, native_argument_bytes(t));
    t.size = 0xFFFFFFFF;
    // Sizes round up to whole 4-byte words, 9 to 12 for instance. Here the sum passes 32 bits and
    // would wrap to 0 in a 32-bit result.
    EXPECT_EQ(0x100000000ull, native_argument_bytes(t));
    t.is_pointer = 1;
    // The huge size is still set: a pointer takes one word whatever it points to.
    EXPECT_EQ(4u, native_argument_bytes(t));
}

}  // namespace
