// Dll and DllParam against a stand-in system: registration, the library
// table, argument words, buffers, out-parameters and results.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/vm/gc.h"
#include "objects/desktop/dll/dll_class.h"
#include "objects/desktop/dll/tests/fake_native_system.h"
#include "objects/desktop/structs/tests/struct_vm.h"

namespace {

// The procedures of the fake library get the argument words, their count and the raw result to
// fill in. The count leaves out words passed in registers, which the fastcall test relies on.
void add(const uint32_t* w, size_t, NativeRawResult* out) { out->edx_eax = w[0] + w[1]; }
void words(const uint32_t*, size_t count, NativeRawResult* out) { out->edx_eax = count; }
// Returns the old value and then overwrites it, so one call shows the buffer on the way in and on
// the way out.
void fill_int(const uint32_t* w, size_t, NativeRawResult* out)
{
    int32_t* p = at<int32_t>(w[0]);
    out->edx_eax = (uint32_t)*p;
    *p = 42;
}
// Subtracting 32 is right only for the letters a to z, so tests must pass nothing else.
void upper(const uint32_t* w, size_t, NativeRawResult* out)
{
    char* text = at<char>(w[0]);
    for (char* c = text; *c; ++c) *c = (char)(*c - 32);
    out->edx_eax = std::strlen(text);
}
// Changes the first unit alone: 'xy' has to come back as 'Wy', ended by the terminator it was sent
// with.
void wide_fill(const uint32_t* w, size_t, NativeRawResult* out)
{
    char16_t* text = at<char16_t>(w[0]);
    text[0] = u'W';
    out->edx_eax = 0xFFFF;  // a short result: -1
}
// Sums the members before overwriting them: the result proves what went in, and the 3 and 4 prove
// what comes out.
void fill_point(const uint32_t* w, size_t, NativeRawResult* out)
{
    int32_t* p = at<int32_t>(w[0]);
    out->edx_eax = (uint32_t)p[0] + (uint32_t)p[1];
    p[0] = 3;
    p[1] = 4;
}
// The factor 10 tells the words apart: x = 2 and y = 3 give 23, while swapped members would give
// 32.
void sum_point(const uint32_t* w, size_t, NativeRawResult* out) { out->edx_eax = w[0] * 10 + w[1]; }
void half(const uint32_t* w, size_t, NativeRawResult* out) { out->st0 = (int32_t)w[0] / 2.0; }
// EAX holds 7 and EDX 8. Read as a POINT these are x and y; read as 6 raw bytes they are 07 00 00
// 00 08 00.
void small_struct(const uint32_t*, size_t, NativeRawResult* out) { out->edx_eax = 7 | (uint64_t)8 << 32; }
// w[0] is the hidden address of the result, so the declared argument starts at w[1].
void big_struct(const uint32_t* w, size_t, NativeRawResult* out)
{
    int32_t* r = at<int32_t>(w[0]);
    r[0] = 1;
    r[1] = 2;
    r[2] = (int32_t)w[1];
    out->edx_eax = w[0];
}
void named_text(const uint32_t* w, size_t, NativeRawResult* out)
{
    // struct { int n; char* name; }*: the length of name, and n doubled.
    int32_t* s = at<int32_t>(w[0]);
    // Follows the pointer member, whose buffer has to be alive during the call.
    out->edx_eax = std::strlen(at<char>((uint32_t)s[1]));
    s[0] *= 2;
}
// A bit above the low byte is set: a char result must drop it and read -1, while a pointer result
// keeps it and reads 511.
void neg_byte(const uint32_t*, size_t, NativeRawResult* out) { out->edx_eax = 0x1FF; }
// The text is allocated once and kept, because scripts get its address as a number and read it
// after the call has ended.
void text_pointer(const uint32_t*, size_t, NativeRawResult* out)
{
    static char* text = nullptr;
    if (!text) {
        text = (char*)native_alloc(8);
        std::strcpy(text, "native");
    }
    out->edx_eax = native_address(text);
}

// gtest builds a new fixture for each test, so registrations and counts kept in the members start
// afresh. fake is declared before s and therefore destroyed after it, so it is still there while
// the VM shuts down.
class DllClass : public ::testing::Test {
protected:
    DllClass()
    {
        fake.procedures = {{"add", add},
                           {"words", words},
                           {"fill_int", fill_int},
                           {"upper", upper},
                           {"wide_fill", wide_fill},
                           {"fill_point", fill_point},
                           {"sum_point", sum_point},
                           {"half", half},
                           {"small_struct", small_struct},
                           {"big_struct", big_struct},
                           {"named_text", named_text},
                           {"neg_byte", neg_byte},
                           {"text_pointer", text_pointer}};
        Dll_Register(s.vm);
        // Registrations find these structure types by the names of the globals. POINT and NAMED
        // take 8 bytes and TRIPLE 12, so only TRIPLE is too large to be returned in EDX:EAX.
        s.evaluate("POINT = '<POINT type=\"struct\"><x type=\"long\"></x><y type=\"long\"></y></POINT>';"
              "TRIPLE = '<TRIPLE><a type=\"int\"></a><b type=\"int\"></b><c type=\"int\"></c></TRIPLE>';"
              "NAMED = '<NAMED><n type=\"int\"></n><name type=\"String\"></name></NAMED>';");
    }

    std::string eval(const std::string& source) { return s.text(s.evaluate(source)); }

    FakeNativeSystem fake;
    StructVm s;
};

TEST_F(DllClass, Registration)
{
    // The false cases cover a missing or non-string name, a library or export that is not found,
    // and parameters that are void, unknown, not a type at all, or too large: 0x20000 bytes exceed
    // the 0x10000 allowed.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"Dll.registerFunction('fake.dll', 'add', 'add', 'stdcall', 'int', 'int', 'int')", "true"},
        {"Dll.registerFunction('fake.dll', 'add')", "true"},
        {"Dll.registerFunction('fake.dll')", "false"},
        {"Dll.registerFunction('fake.dll', 'missing')", "false"},
        {"Dll.registerFunction('other.dll', 'add')", "false"},
        {"Dll.registerFunction('fake.dll', 'add', 5)", "false"},
        {"Dll.registerFunction('fake.dll', 'add', 'a', 'cdecl', 'int', 'void')", "false"},
        {"Dll.registerFunction('fake.dll', 'add', 'a', 'cdecl', 'int', 'nosuch')", "false"},
        {"Dll.registerFunction('fake.dll', 'add', 'a', 'cdecl', 'int', 4)", "false"},
        {"Dll.registerFunction('fake.dll', 'add', 'a', 'cdecl', new DllParam(8, 0), new DllParam(4, 1))", "true"},
        {"Dll.registerFunction('fake.dll', 'add', 'a', 'cdecl', 'int', new DllParam(0x20000, 0))", "false"},
        {"[Dll, new Dll(), Dll(), new DllParam(4, 0), DllParam(4), new DllParam('4', 0), DllParam].join(' ')",
         "[object Dll] [object Dll] [object Dll] [object DllParam] null null [object DllParam]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, eval(c.source)) << c.source;
}

TEST_F(DllClass, LibraryTableAndUnregistering)
{
    // Names that differ only in case must end in one table entry: the library is loaded twice, but
    // the duplicate handle is freed, which leaves one load outstanding.
    EXPECT_EQ("true true", eval("[Dll.registerFunction('fake.dll', 'add', 'one', 'stdcall', 'int', 'int', 'int'),"
                                " Dll.registerFunction('FAKE.DLL', 'add', 'two', 'cdecl', 'int', 'int', 'int')]"
                                ".join(' ')"));
    EXPECT_EQ(2, fake.loads);
    EXPECT_EQ(1, fake.frees);  // the second handle goes back at once
    EXPECT_EQ("5 7 object", eval("[one(2, 3), two(3, 4), typeof one].join(' ')"));
    eval("two(1, 1)");
    // 4 is kNativeCdecl alone; the call just above makes two the function whose flags are
    // reported.
    EXPECT_EQ(4u, FakeNativeSystem::last_flags());

    // Neither the string POINT nor the number 3 names a registered function, so these two calls
    // must change nothing.
    eval("Dll.unregisterFunction('one'); Dll.unregisterFunction('POINT'); Dll.unregisterFunction(3)");
    EXPECT_EQ("undefined object string", eval("[typeof one, typeof two, typeof POINT].join(' ')"));
    // A function gives up its library when it is collected, so the count means something only
    // after a forced collection.
    heap_collect(s.vm, nullptr, nullptr);
    EXPECT_EQ(1, fake.frees);  // two still holds the library
    // This drops the last reference to two and with it the library's last user, so the frees catch
    // up with the 2 loads.
    eval("two = 0");
    heap_collect(s.vm, nullptr, nullptr);
    EXPECT_EQ(2, fake.frees);
}

TEST_F(DllClass, LibrariesWithoutReadablePathsKeepEntriesOfTheirOwn)
{
    // An empty path must not serve as a table key: the second library would then share the first
    // one's entry, and its handle would be freed at once, giving 1 below instead of 0.
    EXPECT_EQ("true true", eval("[Dll.registerFunction('nameless1.dll', 'add', 'one'),"
                                " Dll.registerFunction('nameless2.dll', 'add', 'two')].join(' ')"));
    EXPECT_EQ(0, fake.frees);  // two libraries, two entries
    eval("one = 0");
    heap_collect(s.vm, nullptr, nullptr);
    EXPECT_EQ(1, fake.frees);
    eval("two = 0");
    heap_collect(s.vm, nullptr, nullptr);
    EXPECT_EQ(2, fake.frees);
}

TEST_F(DllClass, FastcallPassesTheFirstTwo32BitIntegersInRegisters)
{
    // The parameters start at words 0, 2, 3, 4 and 6 of 7. The int and the string's address move
    // to registers, which leaves 5 words on the stack.
    eval("Dll.registerFunction('fake.dll', 'words', 'fast', 'fastcall', 'int', 'double', 'int', 'char*', 'int64',"
         " 'short')");
    EXPECT_EQ("5", eval("fast(1.5, 7, 'x', 9, -2)"));  // the double's, the int64's and the short's words
    EXPECT_EQ(64u, FakeNativeSystem::last_flags());
    ASSERT_EQ(2u, FakeNativeSystem::last_registers().size());
    EXPECT_EQ(7u, FakeNativeSystem::last_registers()[0]);
    EXPECT_NE(0u, FakeNativeSystem::last_registers()[1]);  // the string's buffer
    const std::vector<uint32_t>& stack = FakeNativeSystem::last_words();
    ASSERT_EQ(5u, stack.size());
    double d;
    std::memcpy(&d, stack.data(), 8);
    EXPECT_EQ(1.5, d);
    // With two words removed, the int64 has moved from word 4 to 2 and the short from word 6 to 4.
    // The short is padded with zeros, so -2 shows as 0xFFFE.
    EXPECT_EQ(9u, stack[2]);
    EXPECT_EQ(0xFFFEu, stack[4]);

    // Other conventions leave the registers alone.
    eval("Dll.registerFunction('fake.dll', 'words', 'slow', 'stdcall', 'int', 'int', 'int'); slow(1, 2)");
    EXPECT_EQ(2u, FakeNativeSystem::last_words().size());
    EXPECT_EQ(0u, FakeNativeSystem::last_registers()[0]);
}

TEST_F(DllClass, ArgumentsAndResults)
{
    // An unknown return type does not stop registration as an unknown parameter type does:
    // noResult can be called and yields undefined.
    eval("Dll.registerFunction('fake.dll', 'add', 'add', 'stdcall', 'int', 'int', 'int');"
         "Dll.registerFunction('fake.dll', 'words', 'words', 'cdecl', 'int', 'int64', 'char', 'double', 'pointer', "
         "'float');"
         "Dll.registerFunction('fake.dll', 'neg_byte', 'negByte', 'stdcall', 'char');"
         "Dll.registerFunction('fake.dll', 'neg_byte', 'negShort', 'stdcall', 'ushort');"
         "Dll.registerFunction('fake.dll', 'neg_byte', 'noResult', 'stdcall', 'nosuch');"
         "Dll.registerFunction('fake.dll', 'neg_byte', 'asPointer', 'stdcall', 'int*');"
         "Dll.registerFunction('fake.dll', 'half', 'half', 'stdcall', 'double', 'int');"
         "Dll.registerFunction('fake.dll', 'text_pointer', 'textPointer', 'stdcall', 'pointer');");
    FakeNativeSystem::calls() = 0;
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"add(2, 3)", "5"},
        {"add(2, 3, 'extra')", "5"},
        {"typeof add(2)", "undefined"},          // too few: no call
        {"add(true, 2.9)", "3"},                 // doubles truncate
        {"add('A', 1)", "66"},                   // a string's first unit
        {"typeof add('', 1)", "undefined"},
        {"typeof add(null, 1)", "undefined"},
        {"add({value: 10}, {value: {value: 5}})", "15"},
        {"typeof add({}, 1)", "undefined"},
        {"typeof add(new StringStream(), 1)", "undefined"},
        {"negByte() + ' ' + noResult() + ' ' + asPointer()", "-1 undefined 511"},
        {"half(-5)", "-2.5"},
        {"typeof half(-5)", "number"},
        {"Dll.getPointerStringValue(textPointer())", "native"},
        {"Dll.getPointerValue(textPointer(), 3).readString()", "nat"},
        {"typeof Dll.getPointerValue(textPointer(), -1)", "undefined"},
        {"typeof Dll.getPointerValue(textPointer(), 0x80000000)", "undefined"},
        {"[typeof Dll.getPointerStringValue(0), typeof Dll.getPointerValue(0, 4), "
         "typeof Dll.getPointerValue(textPointer()), typeof Dll.getPointerWideStringValue('1')].join(' ')",
         "undefined undefined undefined undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, eval(c.source)) << c.source;
    // Refused arguments must not reach the procedure: 5 calls of add, 3 from the negByte case, 2
    // of half and 5 of textPointer make 15.
    EXPECT_EQ(15, FakeNativeSystem::calls());

    // int64 takes two words, double two, char and pointer and float one each.
    EXPECT_EQ("7", eval("words(0x100000002, 'B', 1.5, null, 2)"));
    const std::vector<uint32_t>& w = FakeNativeSystem::last_words();
    ASSERT_EQ(7u, w.size());
    // 0x100000002 is stored low word first: 2, then 1.
    EXPECT_EQ(2u, w[0]);
    EXPECT_EQ(1u, w[1]);
    EXPECT_EQ(66u, w[2]);
    double d;
    std::memcpy(&d, &w[3], 8);
    EXPECT_EQ(1.5, d);
    // null for a pointer is a word of 0, and the integer 2 given for the float after it is stored
    // as 2.0.
    EXPECT_EQ(0u, w[5]);
    float f;
    std::memcpy(&f, &w[6], 4);
    EXPECT_EQ(2.0f, f);
    EXPECT_EQ(4u, FakeNativeSystem::last_flags());
}

TEST_F(DllClass, OutParametersAndStructures)
{
    // fill_point and small_struct are each bound under two types, so the declared type alone
    // decides how the same bytes are passed or returned.
    eval("Dll.registerFunction('fake.dll', 'fill_int', 'fillInt', 'stdcall', 'int', 'int*');"
         "Dll.registerFunction('fake.dll', 'upper', 'upper', 'stdcall', 'int', 'char*');"
         "Dll.registerFunction('fake.dll', 'wide_fill', 'wideFill', 'stdcall', 'short', 'widestring');"
         "Dll.registerFunction('fake.dll', 'fill_point', 'fillPoint', 'stdcall', 'int', 'POINT*');"
         "Dll.registerFunction('fake.dll', 'fill_point', 'fillAny', 'stdcall', 'int', 'pointer');"
         "Dll.registerFunction('fake.dll', 'sum_point', 'sumPoint', 'stdcall', 'int', 'POINT');"
         "Dll.registerFunction('fake.dll', 'small_struct', 'smallStruct', 'stdcall', 'POINT');"
         "Dll.registerFunction('fake.dll', 'big_struct', 'bigStruct', 'stdcall', 'TRIPLE', 'int');"
         "Dll.registerFunction('fake.dll', 'small_struct', 'rawStruct', 'stdcall', new DllParam(6, 0));"
         "Dll.registerFunction('fake.dll', 'named_text', 'namedText', 'stdcall', 'int', 'NAMED*');");
    // Values are wrapped in {value: ...} because only an object can take a changed parameter back.
    // In the first POINT case p.x stays 1 and o.value is not p, since the structure read back is a
    // new one.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"var o = {value: 5}; var r = fillInt(o); r + ' ' + o.value", "5 42"},
        {"var o = {value: 'abc'}; var r = upper(o); r + ' ' + o.value", "3 ABC"},
        {"var o = {value: 'xy'}; var r = wideFill(o); r + ' ' + o.value", "-1 Wy"},
        {"typeof fillInt(5)", "number"},  // a plain value passes too, nothing to read back
        {"typeof fillInt('text')", "undefined"},
        {"var p = new Struct(POINT); p.x = 1; p.y = 2; var o = {value: p}; var r = fillPoint(o);"
         "[r, o.value.x, o.value.y, p.x, o.value === p].join(' ')",
         "3 3 4 1 false"},
        {"var p = new Struct(POINT); p.x = 5; var o = {value: p}; fillAny(o); o.value.y", "4"},
        {"var ss = new StringStream(); ss.write('abcdefgh'); var o = {value: ss}; fillAny(o);"
         "o.value.length + ' ' + o.value.getLong()",
         "8 3"},
        {"var p = new Struct(POINT); p.x = 2; p.y = 3; sumPoint(p)", "23"},
        {"typeof sumPoint(new Struct(TRIPLE))", "undefined"},
        {"var s = smallStruct(); s.x + ' ' + s.y + ' ' + s.structSize", "7 8 8"},
        {"var t = bigStruct(9); [t.a, t.b, t.c].join(' ')", "1 2 9"},
        {"var r = rawStruct(); r.length + ' ' + r.getShort()", "6 7"},
        {"var n = new Struct(NAMED); n.n = 21; n.name = 'four'; var o = {value: n}; var r = namedText(o);"
         "[r, o.value.n, o.value.name, n.n].join(' ')",
         "4 42 four 21"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, eval(c.source)) << c.source;
    // A result of more than 8 bytes comes through a hidden first argument.
    eval("bigStruct(9)");
    // TRIPLE takes 12 bytes, so word 0 is the hidden address and the 9 comes second.
    ASSERT_EQ(2u, FakeNativeSystem::last_words().size());
    EXPECT_EQ(9u, FakeNativeSystem::last_words()[1]);
}

}  // namespace
