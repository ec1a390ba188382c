// The script runner's engine side: one interpreter with the core library,
// its trace output handed to the caller, and the outcome of a run sorted
// into success, compile failure and runtime failure.
#pragma once

#include <string>

struct ScriptInterp;
struct ClassRegistrarList;

enum RunStatus {
    RUN_OK = 0,
    RUN_COMPILE_FAILED = 1,  // also: a compiled file that cannot be loaded
    RUN_RUNTIME_FAILED = 2,
};

// Receives each line the engine traces (trace() and warnings), without its
// line end.
typedef void (*TraceLineSink)(void* user, const char* line);

struct ScriptSession {
    ScriptInterp* interp;
};

// The classes sessions register: null (the default) for the core library
// with the URI functions; a program running the player's classes sets the
// player's list before opening sessions.
void runner_set_registrars(const ClassRegistrarList* registrars);

// Collection stress: sessions opened afterwards collect at every collection
// check, so that a value left unrooted anywhere is freed at once (the
// runners' --gc-stress option).
void runner_set_gc_stress(bool on);

// Null interp in the result when the interpreter cannot be made.
ScriptSession session_open(TraceLineSink sink, void* user);
void session_close(ScriptSession* session);

// Runs a source or compiled file, chosen as the embedding interface chooses.
// On failure, `diagnostics` receives the compiler's or the runtime's text.
RunStatus session_run_file(ScriptSession* session, const char* path, std::string* diagnostics);

// Evaluates text; on success `text` receives the result's string form.
RunStatus session_eval(ScriptSession* session, const char* source, std::string* text, std::string* diagnostics);

// Compiles a source file into a compiled-script image file.
RunStatus compile_to_file(const char* source_path, const char* image_path, std::string* diagnostics);
