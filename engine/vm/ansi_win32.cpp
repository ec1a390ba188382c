// The system ANSI code page through the Windows converters.
#include "engine/vm/ansi.h"

#include <windows.h>

// Hands both conversions to the Windows converters, passing a destination size of 0 when there is
// no output buffer so that they report the length needed.
size_t ansi_to_utf16(const char* bytes, size_t n, char16_t* out, size_t capacity) {
    // The converters treat a source length of 0 as an error, so empty input is answered here.
    if (n == 0) return 0;
    int r = MultiByteToWideChar(CP_ACP, 0, bytes, (int)n, out ? reinterpret_cast<wchar_t*>(out) : nullptr,
                                out ? (int)capacity : 0);
    return r > 0 ? (size_t)r : 0;
}

size_t ansi_from_utf16(const char16_t* text, size_t n, char* out, size_t capacity) {
    if (n == 0) return 0;
    int r = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), (int)n, out,
                                out ? (int)capacity : 0, nullptr, nullptr);
    return r > 0 ? (size_t)r : 0;
}
