// Conversions between the UTF-16 texts of the stored formats and the
// system's ANSI code page, in which the player keeps its texts (the engine's
// one definition of that code page: the system's on Windows, Windows-1252
// elsewhere).
#pragma once

#include <string>

std::string AnsiFromUtf16(const std::u16string& text);
std::u16string Utf16FromAnsi(const std::string& text);

// ANSI text cut to fit a fixed buffer of buffer_size bytes with its NUL.
std::string AnsiFromUtf16Truncated(const std::u16string& text, size_t buffer_size);
std::string TruncateToBuffer(const std::string& text, size_t buffer_size);
