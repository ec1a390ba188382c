// DesktopToy: moves the main window over the desktop, creeping towards the
// cursor or flying as a thrown body, and names the movie clip whose bounds
// the transparent main window uses. The shell reads those names through
// objects/desktop/script_hooks_win32.h. Windows only.
#pragma once

#include "engine/vm/vm.h"

void DesktopToy_Register(ScriptVM* vm);
