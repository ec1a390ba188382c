// Texts between script values and the system: host classes hand strings to
// Windows in the system ANSI code page and bring its answers back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vm/value.h"

// The UTF-16 units of a string value.
std::u16string host_text_units(const ScriptValue& text);

// The value's string form in the ANSI code page.
std::string host_text_to_ansi(ScriptVM* vm, const ScriptValue& value);

// A new script string from ANSI text.
void host_text_from_ansi(ScriptVM* vm, ScriptValue* out, const std::string& text);

// Argument k (1-based) as ANSI text when it is a string; false, and text
// left alone, for anything else or a missing argument.
bool host_text_argument(ScriptVM* vm, const ScriptValue* args, int64_t k, std::string* text);

// Leaves the system's text for the error code (SystemErrorText, as the
// system gives it) in the interpreter's message buffer: host classes report
// a failure there, and scripts only see the failure result.
void host_put_system_error(ScriptVM* vm, uint32_t code);

// A new array of script strings made from ANSI texts, in order.
void host_text_array_from_ansi(ScriptVM* vm, ScriptValue* out, const std::vector<std::string>& texts);
