// Where execution is: the function and the source line of a word-code
// position, for diagnostics.
#pragma once

#include <cstdint>

struct ScriptVM;

// The name of the function whose word code contains the position, searched
// among the functions held by global cells and then among the function cells
// on the value stack; ".main" when none does.
const char* vm_function_name_at(ScriptVM* vm, const uint32_t* position);
// For the resume position: the source file name of its function, with the
// line of the last line record at or before it (0 when none); null when the
// function has no debug data.
const char* vm_source_line(ScriptVM* vm, uint32_t* line);
