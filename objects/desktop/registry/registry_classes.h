// The registrars of the registry and profile classes. RegValue is portable;
// RegKey and Ini exist in the Windows build only.
#pragma once

#include "engine/vm/vm.h"

void RegKey_Register(ScriptVM* vm);
void RegValue_Register(ScriptVM* vm);
void Ini_Register(ScriptVM* vm);
