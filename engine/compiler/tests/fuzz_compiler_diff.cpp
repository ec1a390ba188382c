// Differential fuzzing of the optimiser and of fused word code: a script
// compiled with and without the optional passes, and run with and without
// fusion, must give the same result. Loops are left out so that
// every input ends quickly (recursion ends in a stack overflow).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/compiler/compiler.h"
#include "engine/vm/convert.h"
#include "engine/vm/decode.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/vm.h"

// The run's result as text, or the compile or runtime failure.
static std::string run(const std::string& text, bool optimise, bool fuse) {
    compile_set_optional_passes(optimise);
    vm_decode_set_fusion(fuse);
    ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
    EngineStream* image = compile_source_text(vm, text.c_str(), 0, nullptr, nullptr);
    compile_set_optional_passes(true);
    std::string out = "compile error";
    if (image) {
        CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
        engine_stream_close(image);
        if (!script) abort(); // the compiler's own images always load
        if (!module_run(vm, script)) {
            out = std::string("runtime: ") + vm->message;
        } else {
            out.clear();
            vm_host_entry(vm, false, true, [&] {
                ScriptValue result;
                value_to_string(vm, vm->result, &result);
                for (uint32_t i = 0; result.tag == TagString && i < result.u.s->length; i++)
                    out += (char)result.u.s->text[i];
                return 1;
            });
        }
        module_free(script);
    }
    vm_decode_set_fusion(true);
    vm_destroy(vm);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    for (const char* word : {"while", "for", "do", "random", "Date"})
        if (text.find(word) != std::string::npos) return 0;
    std::string optimised = run(text, true, true), plain = run(text, false, true), unfused = run(text, false, false);
    if (optimised != plain || plain != unfused) {
        fprintf(stderr, "%s\n--- optimised: %s\n--- plain: %s\n--- unfused: %s\n", text.c_str(), optimised.c_str(),
                plain.c_str(), unfused.c_str());
        abort();
    }
    return 0;
}
