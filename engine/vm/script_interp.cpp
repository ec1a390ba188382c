/*
 * Creates interpreters around a VM and runs script code in them from text, source files or
 * compiled images. Source is compiled into a memory stream, which is then loaded like any other
 * image, so both routes meet in module_run. Compilation and the registration of eval and evals run
 * through interp_protected_call, which turns a raised error into a 0 answer. The script functions
 * eval and evals call back into the same entry points, with the interpreter as their bound
 * instance.
 */
#include "engine/vm/script_interp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/compiler/compiler.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/string.h"

// Clearing the whole record first leaves the hook, its data and the remaining words at zero, so
// only the non-zero defaults are set by hand.
void interp_default_options(ScriptInterpOptions* options) {
    memset(options, 0, sizeof *options);
    options->stack_cells = kVmDefaultStackCells;
    options->reserved = 2;
    options->flags = kInterpDefaultFlags;
    options->reserved_tail[1] = -1;
}

// Translates option bits to compiler bits, which sit at unrelated positions, hence a table. The
// default 0x58200 holds 0x40000, 0x10000, 0x8000 and 0x200; the first three give 0x100, 0x40 and
// 0x20, so the result is 0x160, or 0x161 with a non-zero user_word. The 0x200 bit has no entry
// because interp_create uses it as a VM flag.
uint32_t interp_compile_flags(const ScriptInterp* interp) {
    uint32_t option = interp->options.flags, flags = 0;
    static const struct { uint32_t option, compile; } kMap[] = {
        {0x10, 0x2},         {0x20, 0x4},         {0x40, 0x8},         {0x80, 0x10000},    {0x100, 0x20000},
        {0x400, 0x40000},    {0x800, 0x80000},    {0x1000, 0x100000},  {0x2000, 0x200000}, {0x4000, 0x400000},
        {0x8000, 0x20},      {0x10000, 0x40},     {0x20000, 0x80},     {0x40000, 0x100},
    };
    for (const auto& m : kMap)
        if (option & m.option) flags |= m.compile;
    if (interp->options.user_word) flags |= 0x1;
    return flags;
}

// eval(text): compiles and runs the text; any other value comes back as it is.
// A released eval or evals (`delete` on a variable holding it) has no
// interpreter left: its calls do nothing and answer undefined.
static void eval_call(ScriptVM* vm, ClassDescriptor*, void* instance, ScriptValue* result, ScriptValue* args) {
    ScriptInterp* interp = (ScriptInterp*)instance;
    if (!interp || proc_arg_count(args) < 1) {
        *result = value_undefined();
        return;
    }
    // Script arguments start at index 1.
    ScriptValue source = args[1];
    if (source.tag != TagString) {
        *result = source;
        return;
    }
    char* text = string_to_ansi(vm, source);
    // The length comes from strlen, so text holding a NUL character is compiled only up to it.
    int ok = interp_eval_source_n(interp, text, strlen(text));
    vm_free(text);
    *result = ok ? vm->result : value_undefined();
}

// evals(path): compiles and runs a source file.
static void evals_call(ScriptVM* vm, ClassDescriptor*, void* instance, ScriptValue* result, ScriptValue* args) {
    ScriptInterp* interp = (ScriptInterp*)instance;
    *result = value_undefined();
    if (!interp || proc_arg_count(args) < 1 || args[1].tag != TagString) return;
    char* path = string_to_ansi(vm, args[1]);
    int ok = interp_run_source_file(interp, path);
    vm_free(path);
    // The comparison with 1 matters: a file that does not compile answers -1, which would pass a
    // plain truth test.
    if (ok == 1) *result = vm->result;
}

// Makes a script function out of a class whose call procedure is the given one. The interpreter is
// bound as the instance, which is how eval_call and evals_call get it back.
static void bind_global_function(ScriptInterp* interp, const char* name, ClassCallProc call) {
    ScriptVM* vm = interp->vm;
    ClassDescriptor* cls = class_define(vm);
    cls->call = call;
    ScriptValue object;
    class_bind(vm, &object, cls, interp);
    vm_global(vm, name) = object;
    vm->registered_classes.push_back(cls);
}

static void register_eval(ScriptInterp* interp, void*) {
    bind_global_function(interp, "eval", eval_call);
    bind_global_function(interp, "evals", evals_call);
}

// Answers null when the record, the VM or the registration of eval fails, releasing whatever was
// already made.
ScriptInterp* interp_create(const ScriptInterpOptions* options, const ClassRegistrarList* registrars) {
    ScriptInterp* interp = (ScriptInterp*)calloc(1, sizeof(ScriptInterp));
    if (!interp) return nullptr;
    if (options) interp->options = *options;
    else interp_default_options(&interp->options);
    // From here on the options are read from the interpreter's own copy, so the caller's record
    // need not outlive the call.
    const ScriptInterpOptions& o = interp->options;
    // A stack size of zero means the default size, so a caller may pass a zeroed record.
    interp->vm = vm_create(o.stack_cells ? o.stack_cells : (uint32_t)kVmDefaultStackCells, o.reserved, o.user_word,
                           (o.flags & kInterpFlagBit1) ? 1 : 0, registrars);
    if (!interp->vm) {
        free(interp);
        return nullptr;
    }
    // The flag is set or cleared explicitly, so the option decides it whatever state vm_create
    // left.
    if (o.flags & kInterpWarnUndefined) interp->vm->flags |= kVmFlagUndefinedWarning;
    else interp->vm->flags &= ~(uint32_t)kVmFlagUndefinedWarning;
    interp->vm->hook = o.hook;
    interp->vm->hook_data = o.hook_data;
    if (!interp_protected_call(interp, register_eval, nullptr)) {
        interp_destroy(interp);
        return nullptr;
    }
    return interp;
}

// Accepts null. The VM goes first because the bound eval and evals objects hold a pointer to this
// record.
void interp_destroy(ScriptInterp* interp) {
    if (!interp) return;
    vm_destroy(interp->vm);
    free(interp);
}

int interp_protected_call(ScriptInterp* interp, InterpProcedure procedure, void* data) {
    // The lambda answers 1 only if the procedure returns normally.
    return vm_host_entry(interp->vm, false, false, [&] {
        procedure(interp, data);
        return 1;
    });
}

// Runs a loaded image and frees it.
static int run_and_free(ScriptInterp* interp, CompiledScript* script) {
    // A null script is an image that failed to load, so callers can pass the loader's result
    // unchecked.
    if (!script) return 0;
    int answer = module_run(interp->vm, script);
    module_free(script);
    return answer;
}

// Runs a compiled image held in a memory stream (closed here).
static int run_stream(ScriptInterp* interp, EngineStream* image) {
    CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
    engine_stream_close(image);
    // A load failure gives -1, which keeps it apart from the 0 of a run that ended in an error.
    return script ? run_and_free(interp, script) : -1;
}

// Carries arguments and result through the single data pointer of interp_protected_call. Either
// text or path is set, and image receives the compiled stream.
struct CompileRequest {
    const char* text;
    const char* path;
    EngineStream* image;
};

static void compile_request(ScriptInterp* interp, void* data) {
    CompileRequest* r = (CompileRequest*)data;
    uint32_t flags = interp_compile_flags(interp);
    r->image = r->text ? compile_source_text(interp->vm, r->text, flags, nullptr, nullptr)
                       : compile_source_file(interp->vm, r->path, flags, nullptr, nullptr);
}

// Compiles under protection (the compiler raises "Out of memory").
static EngineStream* compile(ScriptInterp* interp, const char* text, const char* path) {
    CompileRequest request{text, path, nullptr};
    // The protected call leaves the message buffer alone, so it is emptied here to keep an earlier
    // error from being read as this one's.
    interp->vm->message[0] = 0;
    if (!interp_protected_call(interp, compile_request, &request)) return nullptr;
    return request.image;
}

int interp_eval_source(ScriptInterp* interp, const char* text) {
    EngineStream* image = compile(interp, text, nullptr);
    if (!image) return 0;
    int answer = run_stream(interp, image);
    // Folds the -1 of an image that did not load into 0, since callers of this function expect
    // only success or failure.
    return answer < 0 ? 0 : answer;
}

// The compiler takes NUL-terminated text, so the given range is copied with one extra byte for the
// terminator; the caller's text need not be terminated.
int interp_eval_source_n(ScriptInterp* interp, const char* text, size_t length) {
    char* copy = (char*)malloc(length + 1);
    if (!copy) {
        snprintf(interp->vm->message, kVmMessageSize, "Out of memory");
        return 0;
    }
    memcpy(copy, text, length);
    copy[length] = 0;
    int answer = interp_eval_source(interp, copy);
    free(copy);
    return answer;
}

int interp_run_source_file(ScriptInterp* interp, const char* path) {
    EngineStream* image = compile(interp, nullptr, path);
    if (!image) return -1;
    return run_stream(interp, image);
}

// The file is closed before the script runs, so it is not held open during execution. A file that
// cannot be opened answers 0.
int interp_run_image_file(ScriptInterp* interp, const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    CompiledScript* script = module_load_file(f);
    fclose(f);
    return run_and_free(interp, script);
}

int interp_run_image(ScriptInterp* interp, const void* bytes, size_t length) {
    return run_and_free(interp, module_load_memory(bytes, length));
}

// Only the first argument is folded to lower case, so ext must be given in lower case. Null stands
// for a name without a dot.
static bool extension_is(const char* dot, const char* ext) {
    if (!dot) return false;
    for (; *dot && *ext; dot++, ext++) {
        char c = *dot >= 'A' && *dot <= 'Z' ? (char)(*dot + 32) : *dot;
        if (c != *ext) return false;
    }
    // Both texts must end together: ".ZSC" matches ".zsc", but ".zs" and ".zscx" do not.
    return *dot == 0 && *ext == 0;
}

static bool has_magic_after_hash_line(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    int c = fgetc(f);
    if (c == '#') {
        while ((c = fgetc(f)) != EOF && c != '\n') {}
        // The file ended inside its first line, so there is nothing left to hold the magic.
        if (c == EOF) {
            fclose(f);
            return false;
        }
    } else if (c != EOF) {
        // This byte may be the first of the magic, so it is put back before the four are read.
        ungetc(c, f);
    }
    char magic[4];
    bool compiled = fread(magic, 1, 4, f) == 4 && memcmp(magic, "ZS1b", 4) == 0;
    fclose(f);
    return compiled;
}

int interp_run_file(ScriptInterp* interp, const char* path) {
    // The last dot may belong to a directory: "a.b/run" gives ".b/run", which matches neither
    // extension and so falls through to the magic test.
    const char* dot = strrchr(path, '.');
    if (extension_is(dot, ".zsc")) return interp_run_image_file(interp, path);
    if (extension_is(dot, ".zss")) return interp_run_source_file(interp, path);
    if (has_magic_after_hash_line(path)) return interp_run_image_file(interp, path);
    // Whatever is not recognised as an image is taken as source, including a file that could not
    // be opened for the magic test.
    return interp_run_source_file(interp, path);
}
