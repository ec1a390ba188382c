// The SysInfo class: the session, display modes, names, folders, memory,
// the processor clock and the screen saver, for scripts.
#pragma once

#include "engine/vm/vm.h"
#include "objects/desktop/sysinfo/sysinfo_system.h"

// Registers SysInfo over the system given to SetSysInfoSystem (on Windows
// the system's own unless a test gave another).
void SysInfo_Register(ScriptVM* vm);
void SetSysInfoSystem(SysInfoSystem* system);
