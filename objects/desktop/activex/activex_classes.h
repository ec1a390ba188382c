// The registrars of the COM automation classes (Windows build only).
#pragma once

#include "engine/vm/vm.h"

void ActiveXObject_Register(ScriptVM* vm);
void Enumerator_Register(ScriptVM* vm);
