// Saving script globals, with the object and array trees below them, into
// the sections of a data file, and loading them back. The file itself sits
// behind DataFileProfile, so the rules run the same on the system's profile
// functions and on a file kept in memory.
#pragma once

#include <string>
#include <vector>

#include "engine/vm/vm.h"

// INI access in ANSI text.
class DataFileProfile {
public:
    virtual ~DataFileProfile() = default;
    virtual void write(const std::string& section, const char* key, const std::string& value) = 0;
    // The key's text, or fallback when the section or key is missing.
    virtual std::string read(const std::string& section, const char* key, const char* fallback) = 0;
    // Every section name in file order.
    virtual std::vector<std::string> section_names() = 0;
};

// Writes the global named `name` (ANSI) and everything below it. Values
// that have no data-file type (undefined, null, functions, host objects)
// write nothing; a member that leads back to a value being written is left
// out, so cyclic trees end.
void datafile_save_global(ScriptVM* vm, DataFileProfile& profile, const std::string& name);

// Applies every section in file order: each replaces the value its path
// names, below a global. Members of a prototype link are never reached.
void datafile_load_sections(ScriptVM* vm, DataFileProfile& profile);
