// Printer: the static script class through which scripts print their own
// pages and preview them. Windows only.
#pragma once

#include "engine/vm/vm.h"

void Printer_Register(ScriptVM* vm);
