// The Drive and DiskInfo script classes (Windows build only): logical
// drives and the identity of physical IDE/ATA disks.
#pragma once

#include "engine/vm/vm.h"

void Drive_Register(ScriptVM* vm);
void DiskInfo_Register(ScriptVM* vm);
