/*
 * Walks the headers of a module loaded in this process and overwrites slots of its import address
 * table. PatchImportByName checks its arguments and the platform, finds the DLL's descriptor, then
 * steps through the name table and the address table in parallel and swaps each matching slot
 * through WriteSlot. The replaced entries go back to the caller, who needs them to reach the
 * former functions.
 */
#include "import_patch.h"

namespace {

const BYTE* ModuleBase(HMODULE module) { return reinterpret_cast<const BYTE*>(module); }

const IMAGE_NT_HEADERS* NtHeaders(HMODULE module)
{
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    // The null test must stay first, since it keeps e_magic from being read through a null handle.
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(ModuleBase(module) + dos->e_lfanew);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// Windows 95/98 share modules above 2 GB between processes; patching them
// would change every process.
bool CanPatch(HMODULE module)
{
    bool nt_family = (GetVersion() & 0x80000000u) == 0;
    return nt_family || reinterpret_cast<UINT_PTR>(module) < 0x80000000u;
}

bool WriteSlot(void** slot, void* entry)
{
    DWORD old_protect = 0;
    // Import slots can lie in read-only pages, so the page is made writable for the one store and
    // then gets its former protection back.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old_protect)) return false;
    *slot = entry;
    VirtualProtect(slot, sizeof *slot, old_protect, &old_protect);
    return true;
}

}  // namespace

const IMAGE_IMPORT_DESCRIPTOR* FindImportDescriptor(HMODULE module, const char* dll_name)
{
    const IMAGE_NT_HEADERS* nt = NtHeaders(module);
    if (!nt) return nullptr;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    auto descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(ModuleBase(module) + imports.VirtualAddress);
    // The descriptor table has no count; a zeroed entry ends it.
    for (; descriptor->Name; descriptor++) {
        auto name = reinterpret_cast<const char*>(ModuleBase(module) + descriptor->Name);
        if (lstrcmpiA(name, dll_name) == 0) return descriptor;
    }
    return nullptr;
}

bool PatchImportByName(HMODULE module, const char* dll_name, int count, const ImportReplacement* replacements,
                       void** previous, int* patched)
{
    if (count <= 0 || !dll_name || !replacements || !previous || !patched) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *patched = 0;
    // Cleared before the checks below, so a null in previous[i] means that nothing was replaced
    // for it, also after those failures.
    for (int i = 0; i < count; i++) previous[i] = nullptr;
    if (!CanPatch(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const IMAGE_IMPORT_DESCRIPTOR* descriptor = FindImportDescriptor(module, dll_name);
    // Once the module is loaded, the slots hold addresses, so names can only be read from the
    // table at OriginalFirstThunk. Without it the DLL is reported as not found.
    if (!descriptor || !descriptor->OriginalFirstThunk) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    BYTE* base = const_cast<BYTE*>(ModuleBase(module));
    auto names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData; names++, slots++) {
        // An import by ordinal has no name to compare. The continue still advances both tables,
        // which keeps names and slots in step.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        auto function = reinterpret_cast<const char*>(by_name->Name);
        if (!*function) continue;
        // There is no break after a match. If two replacements name the same function, the second
        // one finds the first one's new_entry in the slot and stores that as its previous entry.
        for (int i = 0; i < count; i++) {
            if (!replacements[i].new_entry || lstrcmpiA(function, replacements[i].function) != 0) continue;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            void* old_entry = *slot;
            if (WriteSlot(slot, replacements[i].new_entry)) {
                previous[i] = old_entry;
                ++*patched;
            }
        }
    }
    // True even when no slot was written; the caller has to look at patched for that.
    return true;
}
