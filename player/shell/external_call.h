// The ExternalInterface bridge between the movie and the global interpreter:
// requests from the movie (create script objects, call their methods, read
// and write their properties, attach movie functions to their events, call
// global functions, run scripts) and calls from scripts into functions of
// the movie. The window side (the control, fscommand) comes in through
// ExternalCallHost, so the bridge itself needs no window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/vm/vm.h"

struct ScriptInterp;

// Hands one request text to the movie (the control's CallFunction); true
// with the reply text when the movie answered. False when no control can
// take calls (none, or a player older than version 8).
typedef bool (*MovieRequestSender)(const std::u16string& request, std::u16string* reply);

struct ExternalCallHost {
    // zelph_run, zelph_eval and exec go through the fscommand dispatcher.
    std::function<void(const char* command, const char* argument)> run_command;
    // Where the movie functions that zelph_seh defines send their calls.
    MovieRequestSender send_to_movie = nullptr;
};

// One request from the movie; answers the reply's XML text, or nothing when
// the reply could not be written (the caller then answers "<undefined/>").
std::optional<std::u16string> HandleExternalRequest(ScriptInterp* interp, const std::u16string& request,
                                                    const ExternalCallHost& host);

// Calls the movie's function `name` with args (ProcArgs) and puts its
// answer into *out (undefined without a control or an answer). Runs as a
// host procedure: allocation failures raise.
void CallMovieFunction(ScriptVM* vm, MovieRequestSender send, const char* name, ScriptValue* args,
                       ScriptValue* out);

// Binds a global function `name` that calls the movie function of that name
// through send; false for an empty name.
bool DefineMovieFunction(ScriptVM* vm, const char* name, MovieRequestSender send);
