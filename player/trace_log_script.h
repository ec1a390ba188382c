// The script side of the trace log: the native body of the global trace
// function and the adapters through which engine text reaches the log.
#pragma once

#include "engine/vm/vm.h"

// Writes each argument's string conversion (in the ANSI code page, without
// separators) and CR LF. Answers 0 without an open log. A conversion that
// raises a runtime error raises it here, leaving the line incomplete.
int WriteTraceLine(ScriptVM* vm, ScriptValue* args);
int TraceTextW(ScriptVM* vm, const char16_t* text);
int TraceTextA(ScriptVM* vm, const char* text);

// A VmTraceSink that writes the engine's warnings as lines of the log.
void TraceSinkToLog(void* user, const char* text);
