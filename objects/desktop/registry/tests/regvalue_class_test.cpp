// The RegValue class as scripts use it: its properties and the data forms
// of each value type.
#include <gtest/gtest.h>

#include "objects/desktop/registry/tests/registry_script.h"

namespace {

// Covers the defaults, type 1 with name and data undefined, and the rule that an unsuitable
// assignment leaves the old value: the name stays 'n' after 5, the type stays 4 after '3' and 2.5,
// and the data stays 'x' after true, null and an object.
TEST(RegValueClass, NewValueAndProperties)
{
    // Each row pairs a script with the expected text of its last expression. An unknown member
    // such as `other` is kept as an ordinary property.
    expect_cases<RegistryScript>({
        {"var v = new RegValue(); v.type + ':' + v.name + ':' + v.data", "1:undefined:undefined"},
        {"new RegValue().toString() + ' ' + RegValue.toString()", "[object RegValue] [object RegValue]"},
        {"var v = new RegValue(); v.name = 'n'; v.name = 5; v.name", "n"},
        {"var v = new RegValue(); v.type = 4; v.type = '3'; v.type = 2.5; v.type", "4"},
        {"var v = new RegValue(); v.type = 0x100000004; v.type", "4"},
        {"var v = new RegValue(); v.type = -1; v.type", "4294967295"},
        {"var v = new RegValue(); v.data = 'x'; v.data = true; v.data = null; v.data = {}; v.data", "x"},
        {"var v = new RegValue(); v.other = 3; v.other", "3"},
        {"typeof RegValue.data", "undefined"},
    });
}

// Writing fixes the bytes and the type decides how they read. The integer 0x41 is stored as 41 00
// 00 00, which a string type reads as "A" up to the first NUL.
TEST(RegValueClass, DataByType)
{
    // Type 4 needs four bytes, so 'abc' has no reading while 'abcd' does. 0x1234567890 keeps
    // 0x34567890, which is 878082192. The double 1.5 has zeros in its low four bytes, so type 4
    // reads 0. Empty data reads as undefined, for strings and binary types alike.
    expect_cases<RegistryScript>({
        // Strings: up to the first NUL, or every byte for the binary types.
        {"var v = new RegValue(); v.data = 'hello'; v.data", "hello"},
        {"var v = new RegValue(); v.data = String.fromCharCode(97, 0, 98); v.data", "a"},
        {"var v = new RegValue(); v.type = 3; v.data = String.fromCharCode(97, 0, 98); escape(v.data)", "a%00b"},
        {"var v = new RegValue(); v.type = 0; v.data = 'raw'; v.data", "raw"},
        {"var v = new RegValue(); v.type = 6; v.data = 'link'; v.data", "link"},
        {"var v = new RegValue(); v.type = 2; v.data = '%A%'; v.data", "%A%"},
        {"var v = new RegValue(); v.type = 8; v.data = 'r'; v.data", "r"},
        {"var v = new RegValue(); v.data = ''; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.type = 3; v.data = ''; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.data = '\\u00e9t\\u00e9'; v.data", "\\u00E9t\\u00E9"},
        // Integers are their low 32 bits; REG_DWORD reads unsigned, the
        // big-endian type signed.
        {"var v = new RegValue(); v.type = 4; v.data = 0xFFFFFFFF; v.data", "4294967295"},
        {"var v = new RegValue(); v.type = 5; v.data = 0xFFFFFFFF; v.data", "-1"},
        {"var v = new RegValue(); v.type = 4; v.data = -2; v.data", "4294967294"},
        {"var v = new RegValue(); v.type = 4; v.data = 0x1234567890; v.data", "878082192"},
        {"var v = new RegValue(); v.type = 5; v.data = 258; v.data", "258"},
        {"var v = new RegValue(); v.type = 4; v.data = 'abc'; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.type = 4; v.data = 'abcd'; v.data", "1684234849"},
        {"var v = new RegValue(); v.data = 0x41; v.data", "A"},
        // Numbers are the 8 bytes of the double.
        {"var v = new RegValue(); v.type = 3; v.data = 1.5; v.data.length", "8"},
        {"var v = new RegValue(); v.type = 4; v.data = 1.5; v.data", "0"},
        {"var v = new RegValue(); v.type = 3; v.data = 0 / 0; v.data.length", "8"},
        // Other types have no reading.
        {"var v = new RegValue(); v.type = 11; v.data = 5; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.type = 9; v.data = 'x'; typeof v.data", "undefined"},
    });
}

// An array is packed element by element: strings with their NUL, integers as 4 bytes, doubles as
// 8. Hence ['a', 0x42, 1.5] takes 2 + 4 + 8 = 14 bytes, and [7, 'x'] read as type 4 gives the
// leading 7.
TEST(RegValueClass, ArraysAndMultiStrings)
{
    // Type 7 reads stop at the first empty string: ['', 'x'] starts with a NUL and so reads as
    // undefined, and 'a', NUL, NUL, 'b' gives one string. As type 1, ['ab', 'c'] ends at the NUL
    // after "ab".
    expect_cases<RegistryScript>({
        {"var v = new RegValue(); v.type = 7; v.data = ['one', 'two']; v.data.length + ':' + v.data", "2:one,two"},
        {"var v = new RegValue(); v.type = 7; v.data = ['', 'x']; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.type = 7; v.data = []; typeof v.data", "undefined"},
        {"var v = new RegValue(); v.type = 7; v.data = String.fromCharCode(97, 0, 98); v.data.length + ':' + v.data", "2:a,b"},
        {"var v = new RegValue(); v.type = 7; v.data = String.fromCharCode(97, 0, 0, 98); v.data.length", "1"},
        // Index order whatever the insertion order; missing and other
        // elements are skipped.
        {"var a = []; a[5] = 'c'; a[0] = 'a'; a[200] = 'z'; var v = new RegValue(); v.type = 7; v.data = a; "
         "v.data.join('|')",
         "a|c|z"},
        {"var v = new RegValue(); v.type = 7; v.data = [true, null, {}, 'z', undefined]; v.data.join('|')", "z"},
        {"var v = new RegValue(); v.type = 3; v.data = ['a', 0x42, 1.5]; v.data.length", "14"},
        {"var v = new RegValue(); v.type = 4; v.data = [7, 'x']; v.data", "7"},
        {"var v = new RegValue(); v.type = 1; v.data = ['ab', 'c']; v.data", "ab"},
    });
}

}  // namespace
