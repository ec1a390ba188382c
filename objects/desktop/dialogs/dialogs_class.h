// Dialogs: the system's common dialogs (message box, file, colour, font and
// folder choice) over the main window. Windows only.
#pragma once

#include "engine/vm/vm.h"

void Dialogs_Register(ScriptVM* vm);
