// Runs Zelph Script source in a fresh interpreter with the core library and
// the internet classes of this build, and gives the value of its last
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
#include "objects/media/inet/ipconfig_class.h"
#ifdef _WIN32
#include "objects/media/inet/inet_class.h"
#endif

class InetScript {
public:
    InetScript()
    {
        static const ClassRegistrarList list = registrars();
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
    }
    ~InetScript() { vm_destroy(vm); }
    InetScript(const InetScript&) = delete;
    InetScript& operator=(const InetScript&) = delete;

    // Runs work that makes values inside the engine.
    template <class Work>
    void host(Work&& work)
    {
        vm_host_entry(vm, false, true, [&] {
            work();
            return 1;
        });
    }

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
            host([&] {
                ScriptValue text;
                value_to_string(vm, vm->result, &text);
                out = A(std::u16string(text.u.s->text ? text.u.s->text : u"", text.u.s->length));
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
        all.push_back(Inet_Register);
#endif
        all.push_back(IPConfig_Register);
        return ClassRegistrarList{all.data(), all.size()};
    }
};
