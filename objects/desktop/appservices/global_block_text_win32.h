// Text held in a global memory block, as the clipboard and dragged data
// carry it.
#pragma once

#include <windows.h>

#include <string>

// The text of a block up to its first NUL, never past the block's end;
// empty for no block or one that does not lock.
template <class Unit>
std::basic_string<Unit> GlobalBlockText(HANDLE handle)
{
    std::basic_string<Unit> text;
    HGLOBAL block = static_cast<HGLOBAL>(handle);
    const auto* units = block ? static_cast<const Unit*>(GlobalLock(block)) : nullptr;
    if (!units) return text;
    size_t count = GlobalSize(block) / sizeof(Unit), n = 0;
    while (n < count && units[n]) ++n;
    text.assign(units, n);
    GlobalUnlock(block);
    return text;
}
