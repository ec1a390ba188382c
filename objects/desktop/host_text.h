// Texts between script values and the system: host classes hand strings to
// Windows in the system ANSI code page and bring its answers back.
#pragma once

#include <string>

#include "engine/vm/value.h"

// The value's string form in the ANSI code page.
std::string host_text_to_ansi(ScriptVM* vm, const ScriptValue& value);

// A new script string from ANSI text.
void host_text_from_ansi(ScriptVM* vm, ScriptValue* out, const std::string& text);
