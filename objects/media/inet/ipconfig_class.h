// The IPConfig class: a read-only view of one interface table.
#pragma once

#include "engine/vm/value.h"
#include "objects/media/inet/interface_table.h"

void IPConfig_Register(ScriptVM* vm);

// A new IPConfig object that takes over the table; null when the class is
// not registered.
void ipconfig_make(ScriptVM* vm, InterfaceTable&& table, ScriptValue* out);
