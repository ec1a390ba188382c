// The Inet.Ftp class (Windows only), held by the global `_InetFtp_`.
#pragma once

#include "engine/vm/value.h"

void InetFtp_Register(ScriptVM* vm);

// A new Ftp object from creation arguments (host, port, user, password,
// passive, proxy, proxy user, proxy password); null when `_InetFtp_` no
// longer holds the class or the arguments or the client do not do.
void InetFtp_Open(ScriptVM* vm, ScriptValue* args, ScriptValue* result);
