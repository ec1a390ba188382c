// Native images of Structs and Structs made again from native memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects/desktop/structs/native_memory.h"
#include "objects/desktop/structs/tests/struct_vm.h"

namespace {

// Copies the word out because a byte image promises no alignment for a direct 32-bit read. The
// caller keeps offset + 4 within the image.
uint32_t word_at(const uint8_t* bytes, uint32_t offset)
{
    uint32_t word;
    std::memcpy(&word, bytes + offset, 4);
    return word;
}

// OUTER has ten members of 4 bytes each, so its cells lie at 0, 4, 8 and so on up to 36, and the
// size is 40. The offsets read in the test below follow this order.
const char* const kTypes =
    "INNER = '<INNER type=\"struct\"><v type=\"short\"></v></INNER>';"
    "OUTER = '<OUTER type=\"struct\"><n type=\"int\"></n><name type=\"String\"></name>"
    "<wide type=\"short*\"></wide><count type=\"int*\"></count><flag type=\"Boolean*\"></flag>"
    "<ratio type=\"double*\"></ratio><raw type=\"pointer\"></raw><bytes type=\"pointer\"></bytes>"
    "<inner type=\"INNER*\"></inner><none type=\"char*\"></none></OUTER>';";

// Builds the image of a Struct that uses each pointer form once, checks every cell, then reads the
// same memory back in two ways: with the Struct as model and with only the type name.
TEST(StructNative, ImageFillsPointerSlots)
{
    StructVm s;
    s.evaluate(kTypes);
    // The member none is never assigned, so its cell shows what an undefined value leaves in the
    // image. The script ends with o, which makes it the result.
    ScriptValue value = s.evaluate(
        "var i = new Struct(INNER); i.v = -2;"
        "var o = new Struct(OUTER); o.n = 7; o.name = 'abc'; o.wide = 'hi'; o.count = 0x12345678; o.flag = true;"
        "o.ratio = 0.5; o.raw = 0x1000; var ss = new StringStream(); ss.write('xyz'); o.bytes = ss; o.inner = i; o");
    StructData* data = Struct_DataOf(s.vm, value);
    ASSERT_NE(nullptr, data);
    ASSERT_EQ(40u, data->layout->size);

    NativeImage image;
    ASSERT_TRUE(StructToNative(s.vm, data, &image));
    ASSERT_EQ(40u, image.size);
    EXPECT_EQ(7u, word_at(image.bytes, 0));
    EXPECT_STREQ("abc", (const char*)native_pointer(word_at(image.bytes, 4)));
    // Six bytes cover two UTF-16 units and the terminating zero.
    EXPECT_EQ(0, std::memcmp(u"hi", native_pointer(word_at(image.bytes, 8)), 6));
    EXPECT_EQ(0x12345678u, word_at((const uint8_t*)native_pointer(word_at(image.bytes, 12)), 0));
    EXPECT_EQ(1u, word_at((const uint8_t*)native_pointer(word_at(image.bytes, 16)), 0));
    double ratio;
    std::memcpy(&ratio, native_pointer(word_at(image.bytes, 20)), 8);
    EXPECT_EQ(0.5, ratio);
    // A number given to a pointer member is taken as the address itself, so nothing is allocated
    // for it.
    EXPECT_EQ(0x1000u, word_at(image.bytes, 24));
    // Only the three stream bytes are compared; no terminator is expected after them.
    EXPECT_EQ(0, std::memcmp("xyz", native_pointer(word_at(image.bytes, 28)), 3));
    ASSERT_EQ(1u, image.nested.size());
    // A pointer to another Struct holds the address of that Struct's own image, which is kept in
    // nested rather than in buffers.
    EXPECT_EQ(native_address(image.nested[0].bytes), word_at(image.bytes, 32));
    ASSERT_EQ(2u, image.nested[0].size);
    uint16_t inner_v;
    std::memcpy(&inner_v, image.nested[0].bytes, 2);
    // The value -2 in 16 bits is 0xFFFE.
    EXPECT_EQ(0xFFFEu, inner_v);
    EXPECT_EQ(0u, word_at(image.bytes, 36));  // an undefined cell keeps the copied bytes
    // The six are name, wide, count, flag, ratio and bytes. The inner Struct is counted in nested,
    // and raw and none need no memory.
    EXPECT_EQ(6u, image.buffers.size());

    // Reading it back, led by the Struct as model.
    ScriptValue copy;
    vm_host_entry(s.vm, false, true, [&] {
        StructFromNative(s.vm, value, native_address(image.bytes), image.size, &copy);
        return 1;
    });
    s.keep(copy);
    uint32_t copy_atom = atom_intern(s.vm, "copy");
    // Made a global so that the next script can read the members by name.
    s.vm->globals[copy_atom] = copy;
    // 305419896 is 0x12345678 and 4096 is 0x1000. Both raw and bytes are declared as pointer, yet
    // one returns as a number and the other as text, because the model's own values decide how a
    // cell is followed. A zero cell returns as null.
    EXPECT_EQ("7 abc hi 305419896 1 0.5 4096 xyz -2 null 40",
              s.text(s.evaluate("[copy.n, copy.name, copy.wide, copy.count, copy.flag, copy.ratio, copy.raw, copy.bytes, "
                           "copy.inner.v, copy.none, copy.structSize].join(' ')")));

    // By type name every pointer comes back as its address.
    ScriptValue named;
    // A name gives the layout but no values to follow, so name is now the number stored in its
    // cell and none is 0.
    ScriptValue name = s.evaluate("'OUTER'");
    vm_host_entry(s.vm, false, true, [&] {
        StructFromNative(s.vm, name, native_address(image.bytes), image.size, &named);
        return 1;
    });
    s.keep(named);
    uint32_t named_atom = atom_intern(s.vm, "named");
    s.vm->globals[named_atom] = named;
    EXPECT_EQ(std::to_string(word_at(image.bytes, 4)) + " 4096 0", s.text(s.evaluate("[named.name, named.raw, named.none].join(' ')")));
    ScriptValue wrong;
    vm_host_entry(s.vm, false, true, [&] {
        // The size passed is 36 while OUTER takes 40, and the mismatch yields undefined instead of
        // a partial Struct.
        StructFromNative(s.vm, name, native_address(image.bytes), image.size - 4, &wrong);
        return 1;
    });
    EXPECT_EQ(TagUndefined, wrong.tag);

    // Releases the buffers and nested images but not the main block, which the caller frees
    // itself. Every read through a pointer cell has to come before this.
    FreeNativeImage(&image);
    EXPECT_TRUE(image.buffers.empty());
    EXPECT_TRUE(image.nested.empty());
    native_free(image.bytes);
}

// Covers a Struct that refers to itself and a view into the middle of another Struct.
TEST(StructNative, NestedViewsAndCycles)
{
    StructVm s;
    s.evaluate("NODE = '<NODE type=\"struct\"><id type=\"int\"></id><next type=\"NODE*\"></next></NODE>';"
          "HOLDER = '<HOLDER type=\"struct\"><pad type=\"int\"></pad><in type=\"struct\"><s type=\"char*\"></s></in></HOLDER>';");
    // A structure that points at itself points at its own image.
    ScriptValue node = s.evaluate("var n = new Struct(NODE); n.id = 9; n.next = n; n");
    NativeImage image;
    ASSERT_TRUE(StructToNative(s.vm, Struct_DataOf(s.vm, node), &image));
    // The cell leads back to the image being built, so the cycle ends there and no nested image is
    // made.
    EXPECT_EQ(native_address(image.bytes), word_at(image.bytes, 4));
    EXPECT_TRUE(image.nested.empty());
    FreeNativeImage(&image);
    native_free(image.bytes);

    // The image of a nested view starts at the view's own place.
    ScriptValue inner = s.evaluate("var h = new Struct(HOLDER); h.pad = 1; h['in'].s = 'q'; h['in']");
    StructData* data = Struct_DataOf(s.vm, inner);
    ASSERT_NE(nullptr, data);
    // The view begins after pad, which takes the first 4 bytes of HOLDER.
    EXPECT_EQ(4u, data->layout->base);
    ASSERT_TRUE(StructToNative(s.vm, data, &image));
    EXPECT_EQ(4u, image.size);
    // In the image the view's only member is at 0, although it lies at 4 within HOLDER.
    EXPECT_STREQ("q", (const char*)native_pointer(word_at(image.bytes, 0)));
    ScriptValue copy;
    vm_host_entry(s.vm, false, true, [&] {
        StructFromNative(s.vm, inner, native_address(image.bytes), 4, &copy);
        return 1;
    });
    s.keep(copy);
    StructData* copied = Struct_DataOf(s.vm, copy);
    ASSERT_NE(nullptr, copied);
    // The copy stands alone instead of being a view, so its base and member offsets start again
    // from zero.
    EXPECT_EQ(0u, copied->layout->base);
    EXPECT_EQ(0u, copied->layout->members->offset);
    EXPECT_EQ("q", s.text(copied->layout->members->cells[0]));
    FreeNativeImage(&image);
    native_free(image.bytes);
}

// A long and a char take 5 bytes, rounded up to 8. A global that is not text, a text with an
// untyped member and an undefined name all give 0.
TEST(StructNative, TypeSize)
{
    StructVm s;
    s.evaluate("P = '<P><x type=\"long\"></x><c type=\"char\"></c></P>'; N = 3; BAD = '<B><x></x></B>';");
    EXPECT_EQ(8u, StructTypeSize(s.vm, "P"));
    EXPECT_EQ(0u, StructTypeSize(s.vm, "N"));
    EXPECT_EQ(0u, StructTypeSize(s.vm, "BAD"));
    EXPECT_EQ(0u, StructTypeSize(s.vm, "MISSING"));
}

}  // namespace
