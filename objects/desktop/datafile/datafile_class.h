// The DataFile script class: named globals saved into INI files and loaded
// back, optionally enciphered with the project password. Windows build only.
#pragma once

#include "engine/vm/vm.h"

void DataFile_Register(ScriptVM* vm);
