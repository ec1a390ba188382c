// The compiler driver: Zelph Script source to a compiled-script image in
// memory, with the diagnostics left for the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/engine_stream.h"

// Compile flags.
enum : uint32_t {
    COMPILE_REWIND_FOR_LISTING = 0x2,
    COMPILE_DEBUG_INFO = 0x4,
    COMPILE_PASS_PUSH_POP = 0x20,
    COMPILE_PASS_JUMP_THREADING = 0x40,
    COMPILE_PASS_UNREACHABLE = 0x80,
    COMPILE_PASS_DEAD_STORES = 0x100,
    COMPILE_ALL_PASSES = 0x1E0,
    COMPILE_WARN_MISSING_SEMICOLON = 0x100000,
    COMPILE_WARN_STRING_NEWLINE = 0x200000,
};

// What the compiler needs from the interpreter it compiles for.
struct CompilerHost {
    char* message;              // the interpreter's message buffer
    size_t message_capacity;    // 1024
    char** long_diagnostics;    // diagnostics too long for the buffer; freed by the next compile
    const uint32_t* image_seed; // the directory's random bits; null: seeded from the clock
    bool skip_optional_passes;  // test switch: no optimiser passes
    bool out_of_memory;         // set when the compile ran out of memory
};

// Compiles the source stream (closed on every path). Answers a memory
// stream holding the image, or null after a compile error. Diagnostics
// ("error: line N: text\r\n", "warning: line N: ...") replace the message
// buffer when they fit in 1023 bytes with their NUL, else go to the long
// copy. The listing and output file names may be null.
EngineStream* compile_script(CompilerHost* host, EngineStream* source, uint32_t flags, const char* listing_file,
                             const char* output_file);
// A NUL-terminated text in memory.
EngineStream* compile_source_text(CompilerHost* host, const char* text, uint32_t flags, const char* listing_file,
                                  const char* output_file);
// A source file; when it cannot be opened, "can't open the script file: NAME\n"
// is appended to the message buffer and the answer is null.
EngineStream* compile_source_file(CompilerHost* host, const char* file_name, uint32_t flags, const char* listing_file,
                                  const char* output_file);

// ---- for an interpreter ----
// The same on a ScriptVM: its message buffer and long diagnostics copy
// receive the diagnostics; running out of memory raises "Out of memory".

struct ScriptVM;

// Test switch for differential runs: compile without the optimiser passes.
void compile_set_optional_passes(bool enabled);

EngineStream* compile_source_text(ScriptVM* vm, const char* text, uint32_t flags, const char* listing_file,
                                  const char* output_file);
EngineStream* compile_source_file(ScriptVM* vm, const char* file_name, uint32_t flags, const char* listing_file,
                                  const char* output_file);
