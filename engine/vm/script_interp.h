// The embedding interface: how the rest of the system creates interpreters,
// evaluates source, runs compiled images and files, and calls host
// procedures under protection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/vm.h"

struct ScriptInterpOptions {
    uint32_t stack_cells;  // 4096
    uint32_t reserved;     // 2
    uint32_t user_word;    // 0; non-zero also sets compile flag bit 0
    uint32_t flags;        // 0x58200
    uint32_t reserved_words[4];
    VmHookProc hook;
    void* hook_data;
    int32_t reserved_tail[2];  // 0 and -1
};

enum : uint32_t {
    kInterpWarnUndefined = 0x200,
    kInterpFlagBit1 = 0x2,
    kInterpDefaultFlags = 0x58200,
};

struct ScriptInterp {
    ScriptInterpOptions options;
    ScriptVM* vm;
};

void interp_default_options(ScriptInterpOptions* options);
// Null options give the defaults; null registrars the engine's basic classes.
ScriptInterp* interp_create(const ScriptInterpOptions* options, const ClassRegistrarList* registrars = nullptr);
void interp_destroy(ScriptInterp* interp);
uint32_t interp_compile_flags(const ScriptInterp* interp);

// Each answers 1 when the code ran to its end, 0 after a compile or runtime
// error (the message buffer holds the text); the value is in vm->result.
int interp_eval_source(ScriptInterp* interp, const char* text);
int interp_eval_source_n(ScriptInterp* interp, const char* text, size_t length);
// -1 when the file does not compile.
int interp_run_source_file(ScriptInterp* interp, const char* path);
int interp_run_image_file(ScriptInterp* interp, const char* path);
int interp_run_image(ScriptInterp* interp, const void* bytes, size_t length);
// By extension (".zsc" compiled, ".zss" source, case-insensitively), else by
// the magic after an optional "#" line.
int interp_run_file(ScriptInterp* interp, const char* path);

typedef void (*InterpProcedure)(ScriptInterp* interp, void* data);
// Runs the procedure under a host-level record without clearing the message
// buffer or the result cell; 0 when a runtime error or throw ended it.
int interp_protected_call(ScriptInterp* interp, InterpProcedure procedure, void* data);
