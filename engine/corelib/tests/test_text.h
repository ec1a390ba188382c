// Helpers that let the tests write UTF-16 expectations as plain literals.
#pragma once

#include <string>

// UTF-16 from UTF-8 text (for readable expectations with non-ASCII letters).
inline std::u16string U(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        uint32_t cp;
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            out.push_back((char16_t)(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back((char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back((char16_t)cp);
        }
    }
    return out;
}

// Printable form of UTF-16 text: ASCII as it is, other units as \uXXXX.
inline std::string A(const std::u16string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out.push_back((char)unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xF]);
        }
    }
    return out;
}
