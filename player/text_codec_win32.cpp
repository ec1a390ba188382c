/*
 * Converts through the system's ANSI code page, asking first for the length and then filling a
 * string of that size; a failed measurement gives an empty string.
 */
#include "text_codec.h"

#include <windows.h>

std::string AnsiFromUtf16(const std::u16string& text)
{
    // The Windows call treats a length of 0 as an error, so empty text is answered beforehand.
    if (text.empty()) return std::string();
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::u16string Utf16FromAnsi(const std::string& text)
{
    if (text.empty()) return std::u16string();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(n > 0 ? n : 0, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                            reinterpret_cast<wchar_t*>(&out[0]), n);
    return out;
}
