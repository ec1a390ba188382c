// The Dll and DllParam classes: native functions bound as script globals,
// buffer and structure parameter descriptors, and readers of native memory.
#pragma once

#include "engine/vm/vm.h"

// Registers DllParam (global "DllParam"), then Dll (global "Dll"), and
// empties the library table.
void Dll_Register(ScriptVM* vm);
