/*
 * Maps characters below 0x100 one to one and replaces others with '?'.
 */
#include "text_codec.h"

std::string AnsiFromUtf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

std::u16string Utf16FromAnsi(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // Without the unsigned step, a signed 0xE9 would become 0xFFE9.
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}
