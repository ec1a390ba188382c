// The compiler on an interpreter context.
#include "engine/compiler/compiler.h"

#include "engine/vm/error.h"
#include "engine/vm/vm.h"

// One switch for the whole process, not one per interpreter.
static bool optional_passes = true;

void compile_set_optional_passes(bool enabled) { optional_passes = enabled; }

// The host borrows the interpreter's buffers, so results land there directly. image_seed stays
// null from the zero initialisation, so images compiled this way are seeded from the clock.
static CompilerHost host_of(ScriptVM* vm) {
    CompilerHost host{};
    host.message = vm->message;
    host.message_capacity = kVmMessageSize;
    host.long_diagnostics = &vm->long_message;
    host.skip_optional_passes = !optional_passes;
    return host;
}

// Raised only after the compiler's own frames are gone.
static EngineStream* finish(ScriptVM* vm, const CompilerHost& host, EngineStream* image) {
    // The image is null whenever this flag is set, so raising here abandons no stream.
    if (host.out_of_memory) vm_raise_out_of_memory(vm);
    return image;
}

EngineStream* compile_source_text(ScriptVM* vm, const char* text, uint32_t flags, const char* listing_file,
                                  const char* output_file) {
    CompilerHost host = host_of(vm);
    // Passing a CompilerHost pointer selects the other overload, so this is not recursion.
    EngineStream* image = compile_source_text(&host, text, flags, listing_file, output_file);
    return finish(vm, host, image);
}

EngineStream* compile_source_file(ScriptVM* vm, const char* file_name, uint32_t flags, const char* listing_file,
                                  const char* output_file) {
    CompilerHost host = host_of(vm);
    EngineStream* image = compile_source_file(&host, file_name, flags, listing_file, output_file);
    return finish(vm, host, image);
}
