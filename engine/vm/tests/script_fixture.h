// Runs assembled images in a fresh context.
#pragma once

#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/module.h"
#include "engine/vm/tests/image_builder.h"
#include "engine/vm/tests/vm_fixture.h"

class ScriptTest : public VmTest {
protected:
    // Loads and runs the image; answers what module_run answers.
    int run(const ImageBuilder& image) {
        std::vector<uint8_t> bytes = image.build();
        CompiledScript* script = module_load_memory(bytes.data(), bytes.size());
        if (!script) return -1;
        int answer = module_run(vm, script);
        module_free(script);
        return answer;
    }
    // An image whose top level is `main`.
    int run_main(ImageBuilder& image, const CodeBuilder& main) {
        image.function(".main", main);
        return run(image);
    }
    // Binds a global host function with a call procedure.
    void define_host_function(const char* name, ClassCallProc call) {
        ClassDescriptor* cls = class_define(vm);
        cls->call = call;
        class_bind_global(vm, cls, name);
    }
};
