// The script classes SplashWnd and Splash2. Windows only.
#pragma once

#include "engine/vm/vm.h"

void SplashWnd_Register(ScriptVM* vm);
void Splash2_Register(ScriptVM* vm);
