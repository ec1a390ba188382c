// Host entries: what reaches them besides the engine's own errors, how deep
// they nest, and that no script code runs while the collector works.
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/engine_stream.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/module.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"

namespace {

struct HostError {};  // a host's own exception class, not a std::exception

// Runs each test in a complete interpreter with default options, so scripts can be compiled as
// well as called.
class HostEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        interp = interp_create(nullptr);
        ASSERT_NE(interp, nullptr);
        vm = interp->vm;
    }
    void TearDown() override { interp_destroy(interp); }

    // A global host function with the given call procedure.
    void define_function(const char* name, ClassCallProc call) {
        // Only a call procedure is set; the class object bound to the global then acts as a plain
        // function.
        ClassDescriptor* cls = class_define(vm);
        cls->call = call;
        class_bind_global(vm, cls, name);
    }

    ScriptInterp* interp = nullptr;
    ScriptVM* vm = nullptr;
};

void throw_length_error(ScriptVM*, ClassDescriptor*, void*, ScriptValue*, ScriptValue*) {
    throw std::length_error("vector too long");
}
void throw_host_error(ScriptVM*, ClassDescriptor*, void*, ScriptValue*, ScriptValue*) { throw HostError{}; }

TEST_F(HostEntryTest, ForeignExceptionsFailTheCallAndRestoreTheChain) {
    // A std::exception adds its what() text to the message; any other type gives the general text
    // alone.
    struct {
        ClassCallProc call;
        const char* message;
    } cases[] = {
        {throw_length_error, "Runtime error: native exception: vector too long"},
        {throw_host_error, "Runtime error: native exception"},
    };
    for (const auto& c : cases) {
        define_function("boom", c.call);
        // From a script (the exception passes through the loop and its try
        // records) and from a nested host call inside another entry.
        EXPECT_EQ(interp_eval_source(interp, "var r; try { boom(); } catch (e) { r = e; } r"), 0);
        // The script's own catch does not get the native exception: the whole evaluation answers 0
        // instead of returning a caught value.
        EXPECT_STREQ(vm->message, c.message);
        // The exception unwound past the script's try records. One left linked here would point
        // into a finished call.
        EXPECT_EQ(vm->error_chain, nullptr);
        bool went_on = false;
        int outer = vm_host_entry(vm, true, true, [&] {
            // Remember the outer entry's record: the failing inner call must take off its own
            // records and leave this one on top.
            ErrorJumpRecord* mine = vm->error_chain;
            ScriptValue args[1] = {value_int(0)};
            EXPECT_EQ(vm_call_global(vm, "boom", nullptr, 1, args), 0);
            EXPECT_STREQ(vm->message, c.message);
            EXPECT_EQ(vm->error_chain, mine);
            // Reached only if the inner failure came back as the answer 0 instead of unwinding the
            // outer entry too.
            went_on = true;
            return 1;
        });
        EXPECT_EQ(outer, 1);
        EXPECT_TRUE(went_on);
        EXPECT_EQ(vm->nesting, 0u);
        // An ordinary script throw is still caught afterwards, so the restored chain is usable.
        ASSERT_EQ(interp_eval_source(interp, "var t; try { throw 5; } catch (e) { t = e; } t"), 1) << vm->message;
        EXPECT_EQ(vm->result.u.i, 5);
    }
}

// Each level calls back into the script through a host entry.
void recurse_through_host(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*) {
    ScriptValue args[1] = {value_int(0)};
    int ok = vm_call_global(vm, "down", nullptr, 1, args);
    // A failed call becomes a string value, so the error travels back up as the return value of
    // each down() and can be read at the end.
    if (ok) *result = vm->result;
    else string_from_cstr(vm, result, vm->message);
}

TEST_F(HostEntryTest, NestingLimitFailsTheInnermostCall) {
    define_function("host", recurse_through_host);
    // The entry at the limit fails; the host procedure that made it gets the
    // answer and the script above it goes on with what that gave back.
    ASSERT_EQ(interp_eval_source(interp, "var levels = 0, after = 0; "
                                         "function down() { levels++; var r = host(); after++; return r; } "
                                         "var r = down(); levels + ':' + after + ': ' + r"),
              1)
        << vm->message;
    ScriptValue text;
    value_to_string(vm, vm->result, &text);
    char* ansi = string_to_ansi(vm, text);
    // The script's run is the first entry and calls down() directly; each further entry runs one
    // more. With kVmMaxNesting entries open the next is refused, so levels equals the limit. An
    // equal after count shows that every down() went on to its end.
    std::string levels = std::to_string(kVmMaxNesting);
    EXPECT_EQ(std::string(ansi), levels + ":" + levels + ": Runtime error: stack overflow");
    vm_free(ansi);
    EXPECT_EQ(vm->nesting, 0u);
    EXPECT_EQ(vm->error_chain, nullptr);
}

// ---- no script runs inside a collection -------------------------------------

// What the probe's finaliser and mark procedure try, and what they got.
struct ProbeLog {
    // Kept here because the probe procedures receive only a descriptor and an instance, while some
    // of the entries need the interpreter.
    ScriptInterp* interp = nullptr;
    std::vector<uint8_t> image;  // a compiled script that calls note()
    std::vector<std::string> answers;
    int notes = 0;                // note() calls: script code that ran
    uint32_t collections_seen = 0;
    // Off by default, so that marking during setup or teardown adds no answers.
    bool try_in_mark = false;
};
ProbeLog probe_log;

void note(ScriptVM*, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*) {
    probe_log.notes++;
    *result = value_int(1);
}

// Tries seven ways into script code from inside a collection and logs one answer for each, in the
// order expect_all_refused lists them.
void probe_try_script(ScriptVM* vm, const char* when) {
    ProbeLog& log = probe_log;
    ScriptValue args[1] = {value_int(0)};
    ScriptValue callee = vm_global(vm, "callback");
    // The call is an argument, so it has finished before the lambda reads vm->message; the logged
    // text belongs to that call.
    auto answer = [&](const char* entry, int ok) {
        log.answers.push_back(std::string(when) + " " + entry + " " + std::to_string(ok) + " " + vm->message);
    };
    answer("call_value", vm_call_value(vm, nullptr, callee, 1, args));
    answer("call_global", vm_call_global(vm, "callback", nullptr, 1, args));
    answer("call_method", vm_call_method(vm, vm_global(vm, "holder"), "callback", 1, args));
    answer("construct", vm_construct(vm, "Probe", args));
    answer("eval", interp_eval_source(log.interp, "note();"));
    answer("image", interp_run_image(log.interp, log.image.data(), log.image.size()));
    answer("protected", interp_protected_call(log.interp, [](ScriptInterp* in, void*) {
        ScriptValue none[1] = {value_int(0)};
        vm_call_global(in->vm, "callback", nullptr, 1, none);
    }, nullptr));
    uint32_t before = vm->heap.collections;
    // The counter is compared around the call, so a nested collection would show up as a nonzero
    // collections_seen.
    heap_collect(vm, nullptr, vm->sp);  // never starts inside another
    log.collections_seen += vm->heap.collections - before;
}

void probe_delete(ClassDescriptor* cls, void* instance) {
    // Only real instances report. The class object has none, and a report from it would add seven
    // more answers than the tests expect.
    if (instance) probe_try_script(cls->vm, "finalise");
}

void probe_mark(ClassDescriptor* cls, void* instance) {
    if (instance && probe_log.try_in_mark) probe_try_script(cls->vm, "mark");
}

void probe_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result) {
    // The address of the log merely serves as a non-null instance. Nothing is allocated, so
    // probe_delete has nothing to free.
    class_bind(vm, result, cls, &probe_log);
}

class CollectionGuardTest : public HostEntryTest {
protected:
    void SetUp() override {
        HostEntryTest::SetUp();
        // A previous test's teardown may have finalized a probe and logged answers; start from an
        // empty log.
        probe_log = ProbeLog{};
        probe_log.interp = interp;
        define_function("note", note);
        ClassDescriptor* cls = class_define(vm);
        cls->construct = probe_new;
        cls->destroy = probe_delete;
        cls->mark = probe_mark;
        class_bind_global(vm, cls, "Probe");
        // Compiled in advance, because the probe needs a finished image to hand to
        // interp_run_image while a collection is running.
        EngineStream* image = compile_source_text(vm, "note();", interp_compile_flags(interp), nullptr, nullptr);
        ASSERT_NE(image, nullptr);
        const uint8_t* bytes = (const uint8_t*)engine_stream_bytes(image);
        // Copy the bytes out before the stream is closed; the log keeps its own image for the
        // whole test.
        probe_log.image.assign(bytes, bytes + engine_stream_length(image));
        engine_stream_close(image);
        ASSERT_EQ(interp_eval_source(interp, "function callback() { note(); return 1; } "
                                             "var holder = new Object(); holder.callback = callback; 0"),
                  1)
            << vm->message;
    }

    // Every entry tried, each refused with the same text.
    void expect_all_refused(const char* when) {
        static const char* const kEntries[] = {"call_value", "call_global", "call_method", "construct",
                                               "eval",       "image",       "protected"};
        // Exactly one instance reported once. Stopping on another count also keeps the loop from
        // indexing past the answers.
        ASSERT_EQ(probe_log.answers.size(), std::size(kEntries));
        for (size_t i = 0; i < std::size(kEntries); i++)
            EXPECT_EQ(probe_log.answers[i], std::string(when) + " " + kEntries[i] +
                                                " 0 Runtime error: no script runs during a garbage collection");
        EXPECT_EQ(probe_log.notes, 0);
        EXPECT_EQ(probe_log.collections_seen, 0u);
    }
};

TEST_F(CollectionGuardTest, FinaliserCannotRunScriptsDuringACollection) {
    // The trailing 0 becomes the script's result, so the new probe is not held by the result cell.
    ASSERT_EQ(interp_eval_source(interp, "new Probe(); 0"), 1) << vm->message;
    ASSERT_EQ(interp_eval_source(interp, "0"), 1) << vm->message;  // collected by now
    expect_all_refused("finalise");
    // Outside the collection the same entries work again.
    ASSERT_EQ(interp_eval_source(interp, "callback(); 0"), 1) << vm->message;
    // The seven refused attempts left the count at 0, so this 1 comes from the callback just run.
    EXPECT_EQ(probe_log.notes, 1);
}

TEST_F(CollectionGuardTest, MarkProcedureCannotRunScripts) {
    ASSERT_EQ(interp_eval_source(interp, "var kept = new Probe(); 0"), 1) << vm->message;
    // Switched on only after the probe exists, so the log covers the marking in the next run and
    // no earlier one.
    probe_log.try_in_mark = true;
    probe_log.answers.clear();
    ASSERT_EQ(interp_eval_source(interp, "0"), 1) << vm->message;  // collects at the run's end
    // Switch it off again before teardown, so that later marking stays silent.
    probe_log.try_in_mark = false;
    expect_all_refused("mark");
}

TEST_F(CollectionGuardTest, FinaliserCannotRunScriptsWhileTheContextIsDestroyed) {
    // The global keeps the probe alive through this run's collection, which leaves its finalizer
    // to interp_destroy.
    ASSERT_EQ(interp_eval_source(interp, "var kept = new Probe(); 0"), 1) << vm->message;
    probe_log.answers.clear();
    interp_destroy(interp);
    // Keeps TearDown from destroying the same interpreter again. The answers can still be checked,
    // since probe_log is a global outside it.
    interp = nullptr;
    expect_all_refused("finalise");
}

}  // namespace
