/*
 * Each conversion calls Windows twice, first to measure and then to fill a string of that size;
 * empty input or a failed measurement gives an empty string.
 */
#include "ansi_text.h"

#include <windows.h>

namespace classlib {

std::wstring AnsiToWide(std::string_view text)
{
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    // The length is passed explicitly, so n counts no terminator.
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

std::string WideToAnsi(std::wstring_view text)
{
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string ansi(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &ansi[0], n, nullptr, nullptr);
    return ansi;
}

}  // namespace classlib
