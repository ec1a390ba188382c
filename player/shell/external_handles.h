// The object handles that the movie holds: each is a node of the
// interpreter's root list (which keeps its value alive), and the number the
// movie sees is the node's address. A number counts as a handle only while
// it names a live node of that list that was made as a movie handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/vm.h"

// A new handle for the value, even when the value already has one.
int64_t MakeHandle(ScriptVM* vm, const ScriptValue& value);

// The live movie handle record that number names, or null (other nodes of
// the root list are never found).
RootNode* FindHandle(ScriptVM* vm, int64_t number);

// The host object behind an integer value that is a live handle; false otherwise.
bool HostObjectOfHandle(ScriptVM* vm, const ScriptValue& value, ScriptValue* host);

// Drops the handle (only a movie handle; anything else is left alone) and destroys the native part of a host object it holds
// at once (every other reference to that object keeps an empty shell).
void ReleaseHandle(ScriptVM* vm, RootNode* record);

// Every script object among args[first..end) whose "Identifier" property is
// a handle of a host object is replaced by that host object.
void RestoreHandleArguments(ScriptVM* vm, ScriptValue* args, size_t first, size_t end);
