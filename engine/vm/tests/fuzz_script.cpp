// Compiles arbitrary source text and runs it under a jump budget: whatever
// the compiler accepts must run to a clean answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/vm/script_interp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptInterpOptions options;
    interp_default_options(&options);
    options.stack_cells = 1024;
    ScriptInterp* interp = interp_create(&options);
    if (!interp) return 0;
    interp->vm->jump_budget = 20000;
    interp->vm->heap.threshold = 1 << 16;  // collect often
    std::string text((const char*)data, size);
    interp_eval_source(interp, text.c_str());
    interp_destroy(interp);
    return 0;
}
