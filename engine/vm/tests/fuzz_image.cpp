// Loads and runs arbitrary compiled images under a jump budget: any input
// must end in a clean answer, never a crash, an overread or a hang.
#include <cstddef>
#include <cstdint>

#include "engine/vm/module.h"
#include "engine/vm/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptVM* vm = vm_create(1024, 2, 0, 0);
    if (!vm) return 0;
    vm->jump_budget = 20000;
    if (CompiledScript* script = module_load_memory(data, size)) {
        module_run(vm, script);
        module_run(vm, script);  // the second run takes the "already loaded" path
        module_free(script);
    }
    vm_destroy(vm);
    return 0;
}
