/*
 * Turns script values into the bytes that registry data holds, and such bytes back into script
 * values. Writing is steered by the value's tag: numbers go through the little-endian helpers,
 * strings through the ANSI conversion, and arrays through the packer, which applies the same
 * conversions to its elements. Reading is steered by the registry type number instead, so the two
 * directions mirror each other only when type and value fit.
 */
#include "objects/desktop/registry/value_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/corelib/class_support.h"
#include "engine/vm/ansi.h"
#include "engine/vm/array.h"
#include "objects/desktop/registry/string_blocks.h"

namespace {

// Shifting the bits makes the layout independent of the host's byte order. With count 4,
// 0x12345678 becomes 78 56 34 12 and -1 becomes FF FF FF FF, the upper half being dropped.
void append_little_endian(std::string* bytes, uint64_t bits, int count)
{
    for (int i = 0; i < count; ++i) bytes->push_back((char)(bits >> (8 * i)));
}

// The caller must have checked for at least four bytes. The cast to unsigned char matters: a
// signed char of 0xFF would widen to all ones and overwrite the bytes already gathered.
uint32_t read_little_endian_32(const std::string& bytes)
{
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | (unsigned char)bytes[i];
    return word;
}

void append_double(std::string* bytes, const ScriptValue& value)
{
    // A NaN is recognised by its tag alone, so its bits are made here and u.d is not read.
    double d = value.tag == TagNaN ? std::numeric_limits<double>::quiet_NaN() : value.u.d;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    append_little_endian(bytes, bits, 8);
}

}  // namespace

std::string value_data_ansi(ScriptVM* vm, const ScriptString* text)
{
    std::string ansi;
    if (!text || !text->length) return ansi;
    with_native_memory(vm, [&] {
        // The first call has no buffer and only measures; the second fills the string, whose size
        // then follows the count it returns.
        ansi.resize(ansi_from_utf16(text->text, text->length, nullptr, 0));
        ansi.resize(ansi_from_utf16(text->text, text->length, &ansi[0], ansi.size()));
    });
    return ansi;
}

bool value_data_from_script(ScriptVM* vm, const ScriptValue& value, std::string* bytes)
{
    bytes->clear();
    switch (value.tag) {
    case TagInteger:
        with_native_memory(vm, [&] { append_little_endian(bytes, (uint64_t)value.u.i, 4); });
        return true;
    case TagDouble:
    case TagNaN:
        with_native_memory(vm, [&] { append_double(bytes, value); });
        return true;
    case TagString:
        *bytes = value_data_ansi(vm, value.u.s);
        return true;
    case TagArray:
        value_data_pack_array(vm, value, bytes);
        return true;
    default:
        return false;
    }
}

void value_data_pack_array(ScriptVM* vm, const ScriptValue& array, std::string* bytes)
{
    const ScriptArray* a = array.u.a;
    with_native_memory(vm, [&] {
        // Elements sit in hash chains; packing follows their indexes.
        std::vector<std::pair<uint64_t, const ScriptValue*>> elements;
        array_each_in_chain_order(a, [&](uint64_t index, const ScriptValue* cell) {
            // Cells at or past the array's length are left out. Missing indexes leave no gap:
            // elements 0 and 5 are packed side by side.
            if (index < a->length) elements.emplace_back(index, cell);
        });
        std::sort(elements.begin(), elements.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& element : elements) {
            const ScriptValue& value = *element.second;
            if (value.tag == TagInteger) {
                append_little_endian(bytes, (uint64_t)value.u.i, 4);
            } else if (value.tag == TagDouble || value.tag == TagNaN) {
                append_double(bytes, value);
            } else if (value.tag == TagString) {
                *bytes += value_data_ansi(vm, value.u.s);
                bytes->push_back(0);
            }
        }
    });
}

void value_data_to_script(ScriptVM* vm, uint32_t type, const std::string& bytes, ScriptValue* out)
{
    *out = value_undefined();
    switch (type) {
    case kRegNone:
    case kRegBinary:
    case kRegLink:
        // The binary kinds pass on all bytes, so 61 00 62 goes in as three, while the string kinds
        // below stop at the first NUL and pass on one.
        if (!bytes.empty()) string_from_ansi(vm, out, bytes.data(), bytes.size());
        return;
    case kRegDword:
        if (bytes.size() >= 4) *out = value_int(read_little_endian_32(bytes));
        return;
    case kRegDwordBigEndian:
        // Read in the order the data writes integers, so a value round-trips.
        if (bytes.size() >= 4) *out = value_int((int32_t)read_little_endian_32(bytes));
        return;
    case kRegMultiSz: {
        std::vector<std::string> strings;
        with_native_memory(vm, [&] { strings = string_block_split(bytes.data(), bytes.size()); });
        if (!strings.empty()) value_data_string_array(vm, strings, out);
        return;
    }
    case kRegSz:
    case kRegExpandSz:
    case kRegResourceList:
        if (!bytes.empty()) string_from_ansi(vm, out, bytes.data(), strnlen(bytes.data(), bytes.size()));
        return;
    default:
        return;
    }
}

void value_data_string_array(ScriptVM* vm, const std::vector<std::string>& strings, ScriptValue* out)
{
    if (strings.size() > UINT32_MAX) vm_raise_out_of_memory(vm);
    ScriptValue array;
    array_new(&array, vm, (uint32_t)strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        ScriptValue text;
        string_from_ansi(vm, &text, strings[i].data(), strings[i].size());
        array_set_element(vm, array, text, i);
    }
    *out = array;
}
