// Runs Zelph Script source in a fresh interpreter with the core library and
// the registry classes of this build, and gives the value of its last
// expression as text (ASCII as it is, other units as \uXXXX).
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/corelib/corelib.h"
#include "engine/corelib/tests/test_text.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/vm.h"
#include "objects/desktop/registry/registry_classes.h"

class RegistryScript {
public:
    RegistryScript()
    {
        static const ClassRegistrarList list = registrars();
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
    }
    ~RegistryScript() { vm_destroy(vm); }
    RegistryScript(const RegistryScript&) = delete;
    RegistryScript& operator=(const RegistryScript&) = delete;

    // "compile: ..." or "runtime: ..." with the message when it fails.
    std::string run(const std::string& source)
    {
        EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
        if (!image) return std::string("compile: ") + vm->message;
        CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
        engine_stream_close(image);
        if (!script) return "load failed";
        std::string out;
        if (!module_run(vm, script)) {
            out = std::string("runtime: ") + vm->message;
        } else {
            vm_host_entry(vm, false, true, [&] {
                ScriptValue text;
                value_to_string(vm, vm->result, &text);
                out = A(std::u16string(text.u.s->text ? text.u.s->text : u"", text.u.s->length));
                return 1;
            });
        }
        module_free(script);
        return out;
    }

    ScriptVM* vm;

private:
    static ClassRegistrarList registrars()
    {
        static std::vector<ClassRegistrar> all;
        ClassRegistrarList core = corelib_registrars();
        all.assign(core.registrars, core.registrars + core.count);
#ifdef _WIN32
        all.push_back(RegKey_Register);
#endif
        all.push_back(RegValue_Register);
#ifdef _WIN32
        all.push_back(Ini_Register);
#endif
        return ClassRegistrarList{all.data(), all.size()};
    }
};

struct ScriptCase {
    const char* source;
    const char* expected;
};

// Runs every case in a fresh interpreter.
template <size_t N>
void expect_cases(const ScriptCase (&cases)[N])
{
    for (const ScriptCase& c : cases) {
        RegistryScript script;
        EXPECT_EQ(script.run(c.source), c.expected) << c.source;
    }
}
