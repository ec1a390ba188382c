#include "tools/zscript/script_runner.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/engine_stream.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"

// The core library and, as the player's application registrar also does,
// the URI global functions.
static const ClassRegistrarList* runner_registrars()
{
    static const std::vector<ClassRegistrar> list = [] {
        ClassRegistrarList core = corelib_registrars();
        std::vector<ClassRegistrar> all(core.registrars, core.registrars + core.count);
        all.push_back(UriGlobals_Register);
        return all;
    }();
    static const ClassRegistrarList registrars{list.data(), list.size()};
    return &registrars;
}

static const ClassRegistrarList* chosen_registrars = nullptr;

void runner_set_registrars(const ClassRegistrarList* registrars) { chosen_registrars = registrars; }

static bool gc_stress = false;

void runner_set_gc_stress(bool on) { gc_stress = on; }

ScriptSession session_open(TraceLineSink sink, void* user)
{
    ScriptSession session{interp_create(nullptr, chosen_registrars ? chosen_registrars : runner_registrars())};
    if (!session.interp) return session;
    ScriptVM* vm = session.interp->vm;
    vm_set_trace_sink(vm, sink, user);
    if (gc_stress) {
        vm->collect_at_every_check = true;
        vm->heap.threshold = 0;
    }
    return session;
}

void session_close(ScriptSession* session)
{
    if (session->interp) interp_destroy(session->interp);
    session->interp = nullptr;
}

// Compile diagnostics always hold an "error: line N: ..." entry; anything
// else a failed run leaves is a runtime error or an uncaught throw.
static bool is_compile_failure(const std::string& text)
{
    return text.rfind("error: line ", 0) == 0 || text.find("\nerror: line ") != std::string::npos;
}

// The text a failed call left. A compile empties the message buffer first
// and leaves diagnostics too long for it in the long copy, which stays
// until the next compile, also when it held warnings only and a run then
// failed. So the buffer speaks when it holds anything (a runtime error, an
// uncaught throw, short diagnostics); the copy only for a failed compile.
static std::string failure_text(const ScriptVM* vm)
{
    std::string out(vm->message);
    if (out.empty() && vm->long_message && is_compile_failure(vm->long_message)) out = vm->long_message;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

RunStatus session_run_file(ScriptSession* session, const char* path, std::string* diagnostics)
{
    ScriptVM* vm = session->interp->vm;
    int answer = interp_run_file(session->interp, path);
    if (answer == 1) return RUN_OK;
    *diagnostics = failure_text(vm);
    if (answer < 0) return RUN_COMPILE_FAILED;
    if (diagnostics->empty()) {  // a compiled file that cannot be opened or loaded
        *diagnostics = std::string("cannot load the compiled script ") + path;
        return RUN_COMPILE_FAILED;
    }
    return RUN_RUNTIME_FAILED;
}

struct ResultText {
    std::string* text;
};

static void result_to_text(ScriptInterp* interp, void* data)
{
    ScriptVM* vm = interp->vm;
    ScriptValue text;
    value_to_string(vm, vm->result, &text);
    char* ansi = string_to_ansi(vm, text);
    *static_cast<ResultText*>(data)->text = ansi;
    vm_free(ansi);
}

RunStatus session_eval(ScriptSession* session, const char* source, std::string* text, std::string* diagnostics)
{
    ScriptVM* vm = session->interp->vm;
    if (!interp_eval_source(session->interp, source)) {
        *diagnostics = failure_text(vm);
        return is_compile_failure(*diagnostics) ? RUN_COMPILE_FAILED : RUN_RUNTIME_FAILED;
    }
    ResultText result{text};
    if (!interp_protected_call(session->interp, result_to_text, &result)) {
        *diagnostics = failure_text(vm);
        return RUN_RUNTIME_FAILED;
    }
    return RUN_OK;
}

struct CompileJob {
    const char* source_path;
    EngineStream* image;
};

// Under protection: the compiler raises "Out of memory" as a runtime error.
static void compile_job(ScriptInterp* interp, void* data)
{
    CompileJob* job = static_cast<CompileJob*>(data);
    job->image = compile_source_file(interp->vm, job->source_path, interp_compile_flags(interp), nullptr, nullptr);
}

RunStatus compile_to_file(const char* source_path, const char* image_path, std::string* diagnostics)
{
    ScriptSession session = session_open(nullptr, nullptr);
    if (!session.interp) {
        *diagnostics = "cannot create an interpreter";
        return RUN_COMPILE_FAILED;
    }
    ScriptVM* vm = session.interp->vm;
    CompileJob job{source_path, nullptr};
    interp_protected_call(session.interp, compile_job, &job);
    EngineStream* image = job.image;
    RunStatus status = RUN_OK;
    if (!image) {
        *diagnostics = failure_text(vm);
        status = RUN_COMPILE_FAILED;
    } else {
        FILE* out = std::fopen(image_path, "wb");
        size_t length = engine_stream_length(image);
        bool written = out && std::fwrite(engine_stream_bytes(image), 1, length, out) == length;
        if (out && std::fclose(out) != 0) written = false;
        if (!written) {
            *diagnostics = std::string("cannot write ") + image_path;
            std::remove(image_path);
            status = RUN_COMPILE_FAILED;
        }
        engine_stream_close(image);
    }
    session_close(&session);
    return status;
}
