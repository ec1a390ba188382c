// Application: the static script class through which scripts reach the
// player itself. The shell's hooks into it (the start movie a script
// chooses, the notice of a loaded movie) are declared in
// objects/desktop/script_hooks_win32.h. Windows only.
#pragma once

#include "engine/vm/vm.h"

void Application_Register(ScriptVM* vm);
