// The MCI class: one Windows MCI device per object, driven by writing its
// properties and its `command`, with completion notices through onNotify.
// Windows only.
#pragma once

#include "engine/vm/vm.h"

void MCI_Register(ScriptVM* vm);
