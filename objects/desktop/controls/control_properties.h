// The initial properties a script hands a control it creates: a text of
// name=value pairs joined by "&", read back by the control through a
// property bag that converts each value text to the type the control asks for.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Names upper-cased (ASCII letters) as keys. Pieces without "=", or with an
// empty name or value, are skipped; a later piece replaces an earlier value.
typedef std::map<std::u16string, std::u16string> ControlProperties;
ControlProperties ParseControlProperties(const std::u16string& text);
std::u16string ControlPropertyKey(const std::u16string& name);

// The value text as the run-time library's strtol with base 0 reads it
// (leading blanks, a sign, 0x for hexadecimal, 0 for octal), clamped to
// 32 bits as a long is; 0 when no digits lead.
int32_t ControlPropertyInteger(const std::u16string& text);
// As strtod reads it; 0 when no number leads.
double ControlPropertyReal(const std::u16string& text);
// "true" or "false" in any letter case; false for any other text.
bool ControlPropertyBoolean(const std::u16string& text, bool* value);
