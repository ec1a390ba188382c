/*
 * Vets integers that claim to be COM pointers and tracks the enumerators given to scripts.
 * ComInterfaceFromAddress probes the memory first and calls QueryInterface last. HandOutEnumerator
 * stores a reference in one static table, TakeHandedOutEnumerator moves it out again, and the end
 * of the outermost HandOffScope releases what is left. The table and the depth counter have no
 * lock, so they rely on use from one thread.
 */
#include "objects/desktop/activex/com_pointer_win32.h"

#include <unordered_map>

namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Every byte of [address, address + size) committed and readable.
bool Readable(uintptr_t address, size_t size)
{
    // The sum wraps when the range runs past the top of the address space: in 32 bits 0xFFFFFFFE +
    // 4 gives 2, which is refused.
    if (address == 0 || address + size < address) return false;
    uintptr_t at = address;
    while (at < address + size) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery((const void*)at, &info, sizeof info)) return false;
        // PAGE_GUARD is a modifier on top of a readable protection, so kReadable alone would let a
        // guard page through.
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & kReadable))
            return false;
        // One query covers a whole region of like pages; a range that crosses into the next region
        // takes another turn.
        at = (uintptr_t)info.BaseAddress + info.RegionSize;
    }
    return true;
}

// Code of a loaded image (a module's executable section).
bool ImageCode(uintptr_t address)
{
    MEMORY_BASIC_INFORMATION info;
    if (!address || !VirtualQuery((const void*)address, &info, sizeof info)) return false;
    return info.State == MEM_COMMIT && info.Type == MEM_IMAGE && (info.Protect & kExecutable) &&
           !(info.Protect & PAGE_GUARD);
}

std::unordered_map<int64_t, IEnumVARIANT*>& HandedOut()
{
    static std::unordered_map<int64_t, IEnumVARIANT*> table;
    return table;
}

int g_scope_depth = 0;

}  // namespace

IUnknown* ComInterfaceFromAddress(uint32_t address, REFIID iid)
{
    // Each level is probed before it is read: the object's first word, then three vtable slots,
    // then the code they point to.
    if (!Readable(address, sizeof(void*))) return nullptr;
    const uintptr_t vtable = *(const uintptr_t*)(uintptr_t)address;
    if (!Readable(vtable, 3 * sizeof(void*))) return nullptr;
    const uintptr_t* slots = (const uintptr_t*)vtable;
    for (int i = 0; i < 3; ++i)  // QueryInterface, AddRef, Release
        if (!ImageCode(slots[i])) return nullptr;
    IUnknown* object = (IUnknown*)(uintptr_t)address;
    void* wanted = nullptr;
    if (FAILED(object->QueryInterface(iid, &wanted)) || !wanted) return nullptr;
    return (IUnknown*)wanted;
}

// Takes over the caller's reference on every path: stored, or released for a duplicate or a failed
// insert.
int64_t HandOutEnumerator(IEnumVARIANT* enumerator)
{
    const int64_t integer = (int64_t)(uintptr_t)enumerator;
    auto& table = HandedOut();
    auto found = table.find(integer);
    if (found != table.end()) {
        enumerator->Release();  // the same object again: one reference is enough
        return integer;
    }
    try {
        table.emplace(integer, enumerator);
    } catch (...) {
        enumerator->Release();
        throw;
    }
    return integer;
}

IEnumVARIANT* TakeHandedOutEnumerator(int64_t integer)
{
    auto& table = HandedOut();
    auto found = table.find(integer);
    if (found == table.end()) return nullptr;
    IEnumVARIANT* enumerator = found->second;
    table.erase(found);
    return enumerator;
}

void ReleaseUntakenEnumerators()
{
    auto& table = HandedOut();
    while (!table.empty()) {
        IEnumVARIANT* enumerator = table.begin()->second;
        // The entry leaves the table before Release, so code run by Release cannot take it a
        // second time.
        table.erase(table.begin());
        enumerator->Release();  // may run code that hands out more
    }
}

HandOffScope::HandOffScope() { ++g_scope_depth; }

HandOffScope::~HandOffScope()
{
    if (--g_scope_depth == 0) ReleaseUntakenEnumerators();
}
