// The ScriptHost class: runs code in a Windows Active Scripting engine.
#pragma once

#include "engine/vm/vm.h"

void ScriptHost_Register(ScriptVM* vm);
