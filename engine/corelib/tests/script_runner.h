// Runs Zelph Script source in a fresh interpreter with the core library (and
// any further registrars a host-class test names) and gives the value of its
// last expression as text, for tables of cases.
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

struct ScriptCase {
    const char* source;
    const char* expected;  // the result's string form; non-ASCII units as \uXXXX
};

class ScriptRunner {
public:
    // The core library, then the extra registrars in the order given.
    explicit ScriptRunner(const std::vector<ClassRegistrar>& extra = {})
    {
        ClassRegistrarList core = corelib_registrars();
        registrars_.assign(core.registrars, core.registrars + core.count);
        registrars_.insert(registrars_.end(), extra.begin(), extra.end());
        list_ = ClassRegistrarList{registrars_.data(), registrars_.size()};
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list_);
        vm_set_trace_sink(vm, capture, &trace);
    }
    // Exactly the classes of a whole registration list (a player's).
    explicit ScriptRunner(ClassRegistrarList list) : list_(list)
    {
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list_);
        vm_set_trace_sink(vm, capture, &trace);
    }
    ~ScriptRunner()
    {
        for (RootNode* node : roots_) vm_root_remove(vm, node);
        vm_destroy(vm);
    }
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // The result's text; "compile: ..." or "runtime: ..." with the message
    // when it fails.
    std::string run(const std::string& source)
    {
        std::string out;
        execute(source, &out, [&] { out = text(vm->result); });
        return out;
    }

    // Runs source for what it does: "" when it ran, else the failure as run()
    // gives it.
    std::string failure_of(const std::string& source)
    {
        std::string failure;
        execute(source, &failure, [] {});
        return failure;
    }

    // The value of the source's last expression, kept alive while the runner
    // lives; undefined when the source does not compile or run.
    ScriptValue evaluate(const std::string& source)
    {
        ScriptValue result = value_undefined();
        std::string failure;
        execute(source, &failure, [&] { result = keep(vm->result); });
        return result;
    }

    ScriptValue keep(const ScriptValue& value)
    {
        roots_.push_back(vm_root_add(vm, value));
        return value;
    }

    // A value's string form; non-ASCII units as \uXXXX.
    std::string text(const ScriptValue& value)
    {
        std::string out;
        host([&] {
            ScriptValue s;
            value_to_string(vm, value, &s);
            out = A(std::u16string(s.u.s->text ? s.u.s->text : u"", s.u.s->length));
        });
        return out;
    }

    // Runs work that makes values inside the engine.
    template <class Work>
    void host(Work&& work)
    {
        vm_host_entry(vm, false, true, [&] {
            work();
            return 1;
        });
    }

    void collect() { heap_collect(vm, nullptr, vm->sp); }

    ScriptVM* vm;
    std::vector<std::string> trace;

private:
    // Runs the source; on success hands its result to on_result while the
    // compiled script still exists, else describes the failure.
    template <class OnResult>
    void execute(const std::string& source, std::string* failure, OnResult&& on_result)
    {
        EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
        if (!image) {
            *failure = std::string("compile: ") + vm->message;
            return;
        }
        CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
        engine_stream_close(image);
        if (!script) {
            *failure = "load failed";
            return;
        }
        if (module_run(vm, script)) on_result();
        else *failure = std::string("runtime: ") + vm->message;
        module_free(script);
    }

    std::vector<ClassRegistrar> registrars_;
    ClassRegistrarList list_;
    std::vector<RootNode*> roots_;
    static void capture(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); }
};

// Runs every case in a fresh interpreter of the given runner.
template <class Runner = ScriptRunner>
void expect_cases(const ScriptCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        Runner runner;
        EXPECT_EQ(runner.run(cases[i].source), cases[i].expected) << cases[i].source;
    }
}
template <class Runner = ScriptRunner, size_t N>
void expect_cases(const ScriptCase (&cases)[N]) { expect_cases<Runner>(cases, N); }
