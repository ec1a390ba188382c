// The PConn script class: listens for calls from other running players
// under a mailbox name, and calls global functions of another player.
// Windows build only.
#pragma once

#include "engine/vm/vm.h"

void PConn_Register(ScriptVM* vm);
