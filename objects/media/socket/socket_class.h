// The Socket class: TCP and UDP sockets for scripts, with their network
// events delivered to script handlers through the message loop. Windows
// only.
#pragma once

#include "engine/vm/vm.h"

// Registers the class (global "Socket") and the integer globals $FD_READ,
// $FD_WRITE, $FD_OOB, $FD_ACCEPT, $FD_CONNECT, $FD_CLOSE, $SOCK_STREAM and
// $SOCK_DGRAM.
void Socket_Register(ScriptVM* vm);
