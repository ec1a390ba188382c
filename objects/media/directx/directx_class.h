// DirectX (display modes, the joystick list) and Joystick (one acquired
// joystick read by the script).
#pragma once

#include "engine/vm/vm.h"

class DirectXSystem;

// DirectX, then Joystick.
void DirectX_Register(ScriptVM* vm);

// The system both classes use; null restores the system's own.
void SetDirectXSystem(DirectXSystem* system);
