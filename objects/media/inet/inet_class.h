// The Inet class: ping, connectivity, mail exchangers, name servers and the
// interface configuration (Windows only).
#pragma once

#include "engine/vm/value.h"

void Inet_Register(ScriptVM* vm);
