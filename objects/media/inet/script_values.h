// Small builders for the script values the internet classes answer.
#pragma once

#include <string>
#include <vector>

#include "engine/vm/value.h"

// A new array of strings made from ANSI texts, in order.
void make_text_array(ScriptVM* vm, ScriptValue* out, const std::vector<std::string>& texts);
