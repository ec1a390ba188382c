/*
 * Collects font names through a system callback that appends to a vector owned by ListFontNames,
 * whose address travels as the LPARAM. The enumeration ends before ListFontNames returns, so the
 * vector outlives each callback.
 */
#include "objects/desktop/dialogs/font_families.h"

#include <windows.h>

#include <cstring>

#include "callback_guard.h"

namespace {

int CALLBACK collect_font(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM list)
{
    const ENUMLOGFONTEXA* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const char* name = reinterpret_cast<const char*>(full->elfFullName);
    // Out of memory: stop with what was collected.
    return classlib::GuardCallback("collect_font", 0, [&] {
        reinterpret_cast<std::vector<std::string>*>(list)->emplace_back(name, strnlen(name, LF_FULLFACESIZE));
        // A nonzero answer continues the enumeration; the guard's 0 ends it.
        return 1;
    });
}

}  // namespace

std::vector<std::string> ListFontNames(uint8_t char_set, const std::string& face)
{
    std::vector<std::string> names;
    LOGFONTA query = {};
    query.lfCharSet = char_set;
    // An empty face matches all faces; a long one is cut to 31 characters.
    lstrcpynA(query.lfFaceName, face.c_str(), LF_FACESIZE);
    HDC screen = GetDC(nullptr);
    if (!screen) return names;
    EnumFontFamiliesExA(screen, &query, collect_font, reinterpret_cast<LPARAM>(&names), 0);
    ReleaseDC(nullptr, screen);
    return names;
}
