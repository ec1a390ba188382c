/*
 * Converts between UTF-16 and ANSI through the engine's routines, measuring with a null buffer
 * before filling one, and cuts ANSI text to buffer sizes.
 */
#include "text_codec.h"

#include "engine/vm/ansi.h"

std::string AnsiFromUtf16(const std::u16string& text)
{
    size_t n = ansi_from_utf16(text.data(), text.size(), nullptr, 0);
    std::string out(n, '\0');
    if (n) out.resize(ansi_from_utf16(text.data(), text.size(), &out[0], n));
    return out;
}

std::u16string Utf16FromAnsi(const std::string& text)
{
    size_t n = ansi_to_utf16(text.data(), text.size(), nullptr, 0);
    std::u16string out(n, u'\0');
    if (n) out.resize(ansi_to_utf16(text.data(), text.size(), &out[0], n));
    return out;
}

std::string TruncateToBuffer(const std::string& text, size_t buffer_size)
{
    if (buffer_size == 0) return std::string();
    // One byte stays reserved for the NUL: with size 4, "abc" passes whole and "abcd" becomes
    // "abc".
    if (text.size() < buffer_size) return text;
    return text.substr(0, buffer_size - 1);
}

std::string AnsiFromUtf16Truncated(const std::u16string& text, size_t buffer_size)
{
    return TruncateToBuffer(AnsiFromUtf16(text), buffer_size);
}
