// The interpreter loop over word code.
//
// Frames: a script function runs in four cells; fp addresses the first.
//   fp[0]   TagFrameLink  the caller's frame pointer (null: outermost)
//   fp[-1]  TagFrameInfo  low word: cells present from `this` to the last
//                         argument; high word: cells added by widening
//   fp[-2]  TagFrameLink  the with-list, null when none
//   fp[-3]  TagFrameLink  the return position (null: outermost)
// Local n is fp[-(n + 4)]; fp[1] is `this`, fp[2] the argument count, fp[k+2]
// argument k. The stack grows downward; sp addresses the free cell.
//
// Script-to-script calls never recurse on the native stack. Host procedures
// run with vm->sp and vm->resume_position saved, so they may call scripts;
// every such nested run gets its own loop activation.
#pragma once

#include "engine/vm/function.h"

// Runs one function to its end; the value is left in vm->result. `cells`
// counts the ProcArgs cells including the count cell.
int vm_execute(ScriptVM* vm, const ScriptValue* this_value, FunctionCode* code, uint32_t cells, ScriptValue* args);

// The run procedure in call mode: a function value runs with vm_execute;
// anything else writes "Warning: call a undefined function" and answers 0.
int vm_run_callback(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                    ScriptValue* args);

enum { kFrameMargin = 10 };
