// The main movie's side of the ExternalInterface bridge: requests handed to
// the main frame's control, and movie functions bound as script globals.
// Windows only.
#pragma once

#include <string>

#include "engine/vm/vm.h"

// Sends one request to the main control's CallFunction; false without a main
// frame, without a control, or when the control is older than Flash Player 8.
bool SendToMainMovie(const std::u16string& request, std::u16string* reply);

// Binds a global function `name` that calls the movie function of that name
// (Application's registerASMethods); false for an empty name.
bool DefineFlashFunction(ScriptVM* vm, const char* name);
