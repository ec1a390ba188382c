// The collector's mark phase and full collections.
//
// Roots: the constant pool, the global cells, the per-type classes, every
// registered class (with its prototype), the root list, the result cell, the
// thrown values of pending try records, the host's temporary roots, and the
// value stack from its top to its end (frame cells are skipped; each frame's
// with-list is marked). Marking uses an explicit stack, so deep structures
// never exhaust the native stack.
#pragma once

#include "engine/vm/value.h"

void heap_mark_value(ScriptVM* vm, const ScriptValue& value);
// One full collection with the interpreter's current stack pointer.
void heap_collect(ScriptVM* vm, ScriptValue* frame_pointer, ScriptValue* stack_pointer);
