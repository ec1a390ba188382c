// The Shell, Shortcut and URLShortcut classes: programs, documents, special
// folders, the environment and version resources; link files and internet
// shortcut files. Windows only.
#pragma once

#include "engine/vm/vm.h"

void Shell_Register(ScriptVM* vm);
void Shortcut_Register(ScriptVM* vm);
void URLShortcut_Register(ScriptVM* vm);
