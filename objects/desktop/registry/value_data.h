// The raw data of registry values and profile sections, to and from script
// values. A RegValue's `data` reads by the value's type and writes by the
// script value's type; Ini's section calls use the same forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vm/value.h"

enum RegistryValueType : uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegDwordBigEndian = 5,
    kRegLink = 6,
    kRegMultiSz = 7,
    kRegResourceList = 8,
};

// The whole string in the ANSI code page, NUL units included, no terminator.
std::string value_data_ansi(ScriptVM* vm, const ScriptString* text);

// The data a script value stands for: an integer its low 32 bits (4 bytes,
// little-endian), a number its 8 double bytes, a string its ANSI text
// without NUL, an array its elements packed. False for any other value.
bool value_data_from_script(ScriptVM* vm, const ScriptValue& value, std::string* bytes);

// An array's elements in index order: integers 4 bytes, numbers 8 bytes,
// strings their ANSI text with a NUL; other elements are skipped.
void value_data_pack_array(ScriptVM* vm, const ScriptValue& array, std::string* bytes);

// The script value of raw data of a registry type (undefined when the type
// has no reading or the data is too short for it).
void value_data_to_script(ScriptVM* vm, uint32_t type, const std::string& bytes, ScriptValue* out);

// An array of the strings, through the ANSI code page.
void value_data_string_array(ScriptVM* vm, const std::vector<std::string>& strings, ScriptValue* out);
