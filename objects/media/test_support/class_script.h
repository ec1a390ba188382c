// Test harness for media classes: a fresh interpreter with the core library
// and the given registrars; run() gives the value of the source's last
// expression as text (ASCII as it is, other units as \uXXXX).
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/corelib/corelib.h"
#include "engine/corelib/tests/test_text.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/module.h"
#include "engine/vm/vm.h"

class ClassScript {
public:
    explicit ClassScript(std::vector<ClassRegistrar> extra)
    {
        ClassRegistrarList core = corelib_registrars();
        registrars_.assign(core.registrars, core.registrars + core.count);
        registrars_.insert(registrars_.end(), extra.begin(), extra.end());
        list_ = ClassRegistrarList{registrars_.data(), registrars_.size()};
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list_);
    }
    ~ClassScript() { vm_destroy(vm); }
    ClassScript(const ClassScript&) = delete;
    ClassScript& operator=(const ClassScript&) = delete;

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

    void collect() { heap_collect(vm, nullptr, vm->sp); }

    ScriptVM* vm;

private:
    std::vector<ClassRegistrar> registrars_;
    ClassRegistrarList list_;
};
