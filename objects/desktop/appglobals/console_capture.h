// A console command's output as a block of interpreter memory, for host
// classes that hand it on as a C string. Windows only.
#pragma once

#include "engine/vm/vm.h"

// Runs the command line without a window and answers everything it wrote as
// a NUL-terminated ANSI copy made with vm_strdup (the caller frees it with
// vm_free); empty when the program cannot be started.
char* RunConsoleCapture(ScriptVM* vm, const char* command);
