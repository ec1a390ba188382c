// RegValue instances: one named registry value with its type and raw data,
// shared with RegKey, which reads them from keys and writes them to keys.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/value.h"
#include "objects/desktop/registry/value_data.h"

struct RegValueData {
    bool has_name = false;  // no name: the key's default value
    std::string name;       // ANSI
    uint32_t type = kRegSz;
    bool has_data = false;
    std::string data;
};

// A new RegValue object that takes over the data; null when the class is
// not registered.
void regvalue_make(ScriptVM* vm, RegValueData&& data, ScriptValue* out);

// The instance data of a RegValue object; null for any other value.
RegValueData* regvalue_data_of(ScriptVM* vm, const ScriptValue& value);
