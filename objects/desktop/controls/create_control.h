// createControl places any ActiveX control as a child window over the movie
// (or in another window), optionally with initial properties; the
// ActiveXControl it answers holds the control's automation object and its
// window. Windows only.
#pragma once

#include "engine/vm/vm.h"

// Binds the global createControl, then registers ActiveXControl.
void createControl_Register(ScriptVM* vm);
