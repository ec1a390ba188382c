/*
 * Splits the property text at "&" and at the first "=" of each piece, and keeps the values as
 * plain text under upper-cased names. Conversion waits until a reader asks for a type. The map
 * compares keys exactly, so a lookup has to pass its name through ControlPropertyKey first.
 */
#include "objects/desktop/controls/control_properties.h"

#include <cstdlib>

namespace {

char16_t ascii_upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// The leading ASCII part of the text: the number readers stop at the first
// unit beyond it anyway.
std::string ascii_prefix(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F) break;
        out.push_back(char(c));
    }
    return out;
}

}  // namespace

std::u16string ControlPropertyKey(const std::u16string& name)
{
    std::u16string key(name);
    for (char16_t& c : key) c = ascii_upper(c);
    return key;
}

ControlProperties ParseControlProperties(const std::u16string& text)
{
    ControlProperties properties;
    size_t start = 0;
    // After the last piece start becomes size + 1, which ends the loop; an empty text makes one
    // pass over an empty piece and stores nothing.
    while (start <= text.size()) {
        size_t end = text.find(u'&', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string piece = text.substr(start, end - start);
        size_t equals = piece.find(u'=');
        if (equals != std::u16string::npos && equals > 0 && equals + 1 < piece.size())
            properties[ControlPropertyKey(piece.substr(0, equals))] = piece.substr(equals + 1);
        start = end + 1;
    }
    return properties;
}

int32_t ControlPropertyInteger(const std::u16string& text)
{
    std::string ascii = ascii_prefix(text);
    long long value = std::strtoll(ascii.c_str(), nullptr, 0);
    // The 64-bit result still tells large values apart: 0xFFFFFFFF reads as 4294967295 and becomes
    // INT32_MAX, not -1.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

double ControlPropertyReal(const std::u16string& text)
{
    std::string ascii = ascii_prefix(text);
    return std::strtod(ascii.c_str(), nullptr);
}

bool ControlPropertyBoolean(const std::u16string& text, bool* value)
{
    std::u16string key = ControlPropertyKey(text);
    if (key == u"TRUE") *value = true;
    else if (key == u"FALSE") *value = false;
    else return false;
    return true;
}
