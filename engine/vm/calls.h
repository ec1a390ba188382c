// Calls from host code into scripts. Each is a host entry (see error.h): the
// answer says whether the call completed, the value is in vm->result, and
// the stack pointer is the same afterwards. `cells` counts the ProcArgs cells
// including the count cell (n + 1 for n arguments).
//
// vm->result is a collector root only until the next host entry clears it:
// host code that keeps a result across another call into scripts holds it
// in a TemporaryRoots scope.
#pragma once

#include "engine/vm/value.h"

int vm_call_value(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                  ScriptValue* args);
int vm_call_global(ScriptVM* vm, const char* name, const ScriptValue* callee, uint32_t cells, ScriptValue* args);
int vm_call_method(ScriptVM* vm, const ScriptValue& receiver, const char* method, uint32_t cells, ScriptValue* args);
int vm_construct(ScriptVM* vm, const char* class_name, ScriptValue* args);
