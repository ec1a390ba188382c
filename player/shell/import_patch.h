// Replaces entries of a loaded module's import address table, so that the
// module's calls of chosen functions of one DLL reach other code. Windows only.
#pragma once

#include <windows.h>

struct ImportReplacement {
    const char* function;  // imported by this name (letter case ignored)
    void* new_entry;       // null leaves the import as it is
};

// The import descriptor of dll_name (letter case ignored), or null.
const IMAGE_IMPORT_DESCRIPTOR* FindImportDescriptor(HMODULE module, const char* dll_name);

// Writes each replacement into the module's import slots of dll_name and
// stores the entry it replaced in previous[i]; patched counts the slots.
// False with the thread's last error set: ERROR_INVALID_PARAMETER for bad
// arguments, ERROR_INVALID_HANDLE for a module that cannot be patched here,
// ERROR_MOD_NOT_FOUND when the module does not import dll_name.
bool PatchImportByName(HMODULE module, const char* dll_name, int count, const ImportReplacement* replacements,
                       void** previous, int* patched);
