// An interpreter with the core library, StringStream and the Struct classes
// for the structure tests; run() evaluates source and keeps its value.
#pragma once

#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/vm.h"
#include "objects/desktop/streams/string_stream.h"
#include "objects/desktop/structs/struct_class.h"

class StructVm {
public:
    StructVm()
    {
        static const ClassRegistrarList list = registrars();
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
    }
    ~StructVm()
    {
        for (RootNode* node : roots_) vm_root_remove(vm, node);
        vm_destroy(vm);
    }
    StructVm(const StructVm&) = delete;
    StructVm& operator=(const StructVm&) = delete;

    // The value of the source's last expression (kept alive), or undefined
    // when it does not compile or run.
    ScriptValue run(const std::string& source)
    {
        ScriptValue result = value_undefined();
        EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
        if (!image) return result;
        CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
        engine_stream_close(image);
        if (script && module_run(vm, script)) result = keep(vm->result);
        module_free(script);
        return result;
    }

    ScriptValue keep(const ScriptValue& value)
    {
        roots_.push_back(vm_root_add(vm, value));
        return value;
    }

    // The value's string form as ASCII (tests use ASCII texts).
    std::string text(const ScriptValue& value)
    {
        std::string out;
        vm_host_entry(vm, false, true, [&] {
            ScriptValue s;
            value_to_string(vm, value, &s);
            for (uint32_t i = 0; i < s.u.s->length; ++i) out.push_back((char)s.u.s->text[i]);
            return 1;
        });
        return out;
    }

    ScriptVM* vm;

private:
    static ClassRegistrarList registrars()
    {
        static std::vector<ClassRegistrar> all;
        ClassRegistrarList core = corelib_registrars();
        all.assign(core.registrars, core.registrars + core.count);
        all.push_back(StringStream_Register);
        all.push_back(Struct_Register);
        return ClassRegistrarList{all.data(), all.size()};
    }
    std::vector<RootNode*> roots_;
};
