// Structure type texts to layouts: member types, offsets, sizes and the
// alignment limit.
#include <gtest/gtest.h>

#include <string>

#include "engine/corelib/tests/test_text.h"
#include "objects/desktop/structs/struct_layout.h"
#include "objects/desktop/structs/tests/struct_vm.h"

namespace {

// Checks how one type word becomes a kind and a byte size. The rows show the pattern: a trailing
// star adds 0x10000000 to the base kind and makes the size 4, so int is 32 and int* is 0x10000020.
// String already has the kind of char*, while String* and pointer* are plain pointers. A word that
// matches no built-in type counts as a structure of size 0, but after "unsigned" it is rejected.
TEST(StructMemberType, KindsAndSizes)
{
    struct Case {
        const char* text;
        bool valid;
        uint32_t kind, size;
    } cases[] = {
        {"char", true, 2, 1},          {"unsigned char", true, 4, 1},   {"short", true, 8, 2},
        {"unsigned short", true, 16, 2}, {"int64", true, 128, 8},       {"unsigned int64", true, 256, 8},
        {"int", true, 32, 4},          {"long", true, 32, 4},           {"unsigned long", true, 64, 4},
        {"float", true, 512, 4},       {"double", true, 1024, 8},       {"pointer", true, 0x10000000, 4},
        {"String", true, 0x10000002, 4}, {"Boolean", true, 1, 4},       {"POINT", true, 2048, 0},
        {"struct", true, 2048, 0},     {"char*", true, 0x10000002, 4},  {"int*", true, 0x10000020, 4},
        {"String*", true, 0x10000000, 4}, {"pointer*", true, 0x10000000, 4}, {"POINT*", true, 0x10000800, 4},
        {"struct*", true, 0x10000800, 4}, {"unsigned long*", true, 0x10000040, 4},
        {"unsigned float", false, 0, 0}, {"unsigned Boolean", false, 0, 0}, {"unsigned POINT", false, 0, 0},
        {"unsigned", false, 0, 0},
        // Prefixes decide, as the type words are matched.
        {"shorty", true, 8, 2},        {"Char", true, 2048, 0},
    };
    for (const Case& c : cases) {
        // Each row starts from a zeroed result, so a value left by the row before cannot satisfy
        // the checks.
        StructMemberType type{};
        EXPECT_EQ(c.valid, ParseMemberType(U(c.text), &type)) << c.text;
        // For rejected words only the return value is tested; the zeros in those rows are never
        // compared.
        if (!c.valid) continue;
        EXPECT_EQ(c.kind, type.kind) << c.text;
        EXPECT_EQ(c.size, type.size) << c.text;
    }
}

// One row of the layout tables: a structure text, the alignment limit to parse it with, and the
// expected size and top-level member offsets in list order. Rows that must fail spell out an empty
// offset list to reach the last field, which is true by default.
struct Offsets {
    const char* text;
    uint32_t align;
    uint32_t size;                // 0 with valid false
    std::vector<uint32_t> offsets;
    bool valid = true;
};

// Parses one row and compares the result. A failed ASSERT leaves only this helper, so the caller
// still goes on to its next row.
void expect_layout(StructVm& s, const Offsets& c)
{
    StructLayout* layout = ParseStructType(s.vm, U(c.text), c.align);
    ASSERT_EQ(c.valid, layout != nullptr) << c.text;
    if (!layout) return;
    EXPECT_EQ(c.size, layout->size) << c.text;
    std::vector<uint32_t> offsets;
    // Walks the top-level list only. A nested structure or an array adds one offset here, however
    // many members or elements it holds.
    for (StructMember* m = layout->members; m; m = m->next) offsets.push_back(m->offset);
    EXPECT_EQ(c.offsets, offsets) << c.text;
    // The parsed layout belongs to the caller, so each successful parse is paired with a release.
    struct_layout_release(layout);
}

// A member goes to the next multiple of its own alignment or of the limit, whichever is smaller,
// and the total is rounded up to the largest alignment used. Char, int, char with limit 8 gives 0,
// 4, 8 and 9 bytes, rounded to 12. With limit 4 a double after a char sits at 4 instead of 8.
TEST(StructLayout, OffsetsAndSizes)
{
    StructVm s;
    // In the nested row the inner short and char take 4 bytes with alignment 2, so they start at
    // 2, the last char lands at 6, and 7 bytes round up to 8. The limit never raises an alignment:
    // with 16, an int64 still aligns to 8. Among the failing rows, 2147483647 chars plus 2 more
    // pass the signed 32-bit range.
    const Offsets cases[] = {
        {"<P type=\"struct\"><x type=\"int\"></x><y type=\"int\"></y></P>", 8, 8, {0, 4}},
        {"<S><c type=\"char\"></c><i type=\"int\"></i></S>", 8, 8, {0, 4}},
        {"<S><c type=\"char\"></c><i type=\"int\"></i></S>", 1, 5, {0, 1}},
        {"<S><c type=\"char\"></c><i type=\"int\"></i></S>", 2, 6, {0, 2}},
        {"<S><a type=\"char\"></a><i type=\"int\"></i><b type=\"char\"></b></S>", 8, 12, {0, 4, 8}},
        {"<S><c type=\"char\"></c><d type=\"double\"></d></S>", 8, 16, {0, 8}},
        {"<S><c type=\"char\"></c><d type=\"double\"></d></S>", 4, 12, {0, 4}},
        {"<S><c type=\"char\"></c><d type=\"int64\"></d><e type=\"short\"></e></S>", 16, 24, {0, 8, 16}},
        // Arrays take count elements; a count of 0 or less is one element.
        {"<S><a type=\"char\" count=\"3\"></a><i type=\"int\"></i></S>", 8, 8, {0, 4}},
        {"<S><a type=\"short\" count=\"0\"></a><b type=\"short\" COUNT=\"-2\"></b></S>", 8, 4, {0, 2}},
        {"<S><a type=\"char\" count=\" 5x\"></a></S>", 8, 5, {0}},
        // Pointers are 4 bytes whatever they point at.
        {"<S><c type=\"char\"></c><p type=\"double*\"></p><s type=\"String\" count=\"2\"></s></S>", 8, 16, {0, 4, 8}},
        // Inline nested structures align to their own alignment.
        {"<S><c type=\"char\"></c><n type=\"struct\"><a type=\"short\"></a><b type=\"char\"></b></n>"
         "<d type=\"char\"></d></S>",
         8, 8, {0, 2, 6}},
        {"<S><c type=\"char\"></c><n type=\"struct\" count=\"2\"><d type=\"double\"></d></n></S>", 8, 24, {0, 8}},
        {"<S><c type=\"char\"></c><n type=\"struct\"></n><d type=\"char\"></d></S>", 8, 2, {0, 1, 1}},
        {"<S></S>", 8, 0, {}},
        // Hand-written blanks between elements are text, not members.
        {"<?xml version=\"1.0\"?>\n<S>\n  <a type=\"int\"/>\n  <b type=\"char\"/>\n</S>\n", 8, 8, {0, 4}},
        // Invalid texts.
        {"", 8, 0, {}, false},
        {"<S><a></a></S>", 8, 0, {}, false},
        {"<S><a type=\"unsigned double\"></a></S>", 8, 0, {}, false},
        {"<S><a type=\"NOSUCH\"></a></S>", 8, 0, {}, false},
        {"<S><a type=\"char\" count=\"2147483647\"></a><b type=\"char\" count=\"2\"></b></S>", 8, 0, {}, false},
        // Counts whose element layouts or pointer cells could never be held
        // fail at once, however few bytes the structure itself takes.
        {"<S><n type=\"struct\" count=\"2000000000\"></n></S>", 8, 0, {}, false},
        {"<S><n type=\"struct\" count=\"100000000\"><c type=\"char\"></c></n></S>", 8, 0, {}, false},
        {"<S><n type=\"struct\" count=\"30000\"><m type=\"struct\" count=\"30000\"><c type=\"char\"></c></m></n></S>",
         8, 0, {}, false},
        {"<S><p type=\"int*\" count=\"500000000\"></p></S>", 8, 0, {}, false},
    };
    for (const Offsets& c : cases) expect_layout(s, c);
}

// Member types that are not built in are looked up as script globals holding structure texts.
TEST(StructLayout, NamedTypesAndAbsoluteOffsets)
{
    StructVm s;
    // SELF contains itself inline and so could never have a finite size; NUMBER is a global that
    // holds no structure text.
    s.evaluate("POINT = '<POINT type=\"struct\"><x type=\"long\"></x><y type=\"long\"></y></POINT>';"
          "NUMBER = 5; SELF = '<SELF><s type=\"SELF\"></s></SELF>';");
    // POINT is 8 bytes with alignment 4, so tl goes to 4, br to 12, and br's two elements end at
    // 28.
    expect_layout(s, {"<R><c type=\"char\"></c><tl type=\"POINT\"></tl><br type=\"POINT\" count=\"2\"></br></R>", 8,
                      28, {0, 4, 12}});
    // A pointer member takes 4 bytes without its target being resolved, so even the undefined
    // NOSUCH is accepted behind a star.
    expect_layout(s, {"<R><p type=\"POINT*\"></p><q type=\"NOSUCH*\"></q></R>", 8, 8, {0, 4}});
    expect_layout(s, {"<R><n type=\"NUMBER\"></n></R>", 8, 0, {}, false});
    expect_layout(s, {"<R><s type=\"SELF\"></s></R>", 8, 0, {}, false});

    // Every element of a nested array keeps its own layout, already placed.
    StructLayout* layout =
        ParseStructType(s.vm, u"<R><c type=\"char\"></c><pts type=\"POINT\" count=\"3\"></pts></R>", 8);
    ASSERT_NE(nullptr, layout);
    StructMember* pts = layout->members->next;
    ASSERT_EQ(3u, pts->elements.size());
    // Offsets count from the start of the outermost structure, not of the element. The three
    // elements start at 4, 12 and 20, and their second members lie at 8, 16 and 24.
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(4 + 8 * k, pts->elements[k]->base);
        EXPECT_EQ(4 + 8 * k, pts->elements[k]->members->offset);
        EXPECT_EQ(8 + 8 * k, pts->elements[k]->members->next->offset);
    }
    struct_layout_release(layout);
}

}  // namespace
