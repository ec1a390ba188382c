// Function values and their decoded code records.
#pragma once

#include "engine/vm/heap.h"
#include "engine/vm/value.h"

struct LineEntry {
    const uint32_t* address;  // word-code address
    uint32_t line;
};

// Function code record (script heap, finalizer frees the native buffers).
struct FunctionCode {
    HeapFinalizer finalizer;
    char* name;
    uint32_t* words;
    uint32_t word_count;
    char* file_name;  // null without debug data, "unknown" when it names no file
    uint32_t line_count;
    LineEntry* lines;
    // Bounds proved by the decoder: cells the body may push below the frame,
    // and argument slots it addresses statically (a frame is widened to them).
    uint32_t max_stack;
    uint32_t argument_slots;
    uint32_t widening;  // the largest operand of ensure_args
};

struct ScriptFunction {
    FunctionCode* code;
    ScriptObject* properties;  // own properties, and the __proto__ of what `new` makes
};

ScriptFunction* function_new(ScriptVM* vm, FunctionCode* code);
void function_code_finalize(void* record);
// The function's property object, made on first need with the given proto.
ScriptObject* function_properties(ScriptVM* vm, ScriptFunction* f, ScriptObject* proto);
