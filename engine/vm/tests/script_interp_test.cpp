// Source text through the compiler and the virtual machine together.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"

// Gives each test a fresh interpreter. vm is borrowed from interp and is not released separately.
// The trace sink keeps the address of trace, which outlives the interpreter because TearDown runs
// before the fixture's members are destroyed.
class InterpApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        interp = interp_create(nullptr);
        ASSERT_NE(interp, nullptr);
        vm = interp->vm;
        vm_set_trace_sink(vm, [](void* user, const char* text) { ((std::vector<std::string>*)user)->push_back(text); },
                          &trace);
    }
    void TearDown() override { interp_destroy(interp); }
    // The converted text is a separate buffer that the caller must release, so it is copied into a
    // std::string first. Values that are not strings give a marker instead of being converted.
    std::string text(const ScriptValue& v) {
        if (v.tag != TagString) return "<not a string>";
        char* ansi = string_to_ansi(vm, v);
        std::string s = ansi;
        vm_free(ansi);
        return s;
    }
    // Evaluates and answers the result as text.
    std::string eval(const char* source) {
        // A failed run is returned as text with its message, so a comparison in a test shows the
        // cause.
        if (!interp_eval_source(interp, source)) return std::string("failed: ") + vm->message;
        ScriptValue out;
        value_to_string(vm, vm->result, &out);
        return text(out);
    }
    ScriptInterp* interp = nullptr;
    ScriptVM* vm = nullptr;
    std::vector<std::string> trace;
};

TEST_F(InterpApiTest, DefaultsAndFlags) {
    EXPECT_EQ(vm->stack_cells, 4096u);
    EXPECT_TRUE(vm->flags & kVmFlagUndefinedWarning);
    EXPECT_EQ(interp_compile_flags(interp), 0x20u | 0x40u | 0x100u);
}

TEST_F(InterpApiTest, EvalGlobal) {
    EXPECT_EQ(eval("1+2"), "3");
    // Goes past the text helper to show that the inner eval hands back a real integer and not the
    // string 3.
    ASSERT_EQ(interp_eval_source(interp, "var r = eval(\"1+2\"); r;"), 1) << vm->message;
    EXPECT_EQ(vm->result.tag, TagInteger);
    EXPECT_EQ(vm->result.u.i, 3);
    EXPECT_EQ(eval("eval(5)"), "5");
    EXPECT_EQ(eval("typeof eval()"), "undefined");
    EXPECT_EQ(eval("typeof eval"), "object");
    // An uncaught throw inside eval does not end the outer script: the call yields undefined and
    // the next statement runs.
    EXPECT_EQ(eval("var x = eval('throw 1;'); typeof x"), "undefined");
}

TEST_F(InterpApiTest, ScriptsEndToEnd) {
    // Some results are particular to this language. Iterating over 'ab' yields the character codes
    // 97 and 98, joined as 9798. Deleting a[1] moves 30 down, so a[2] is undefined. Adding 1 to
    // the largest integer wraps to the smallest. Stack overflow can be caught by the script like
    // any thrown value.
    struct { const char* source; const char* expected; } cases[] = {
        {"function f(a, b) { return a + b; } f(40, 2)", "42"},
        {"function g(a, b) { return typeof b; } g()", "undefined"},
        {"function h() { return arguments.length; } h(1, 2, 3, 4)", "4"},
        {"var s = 0; for (var i = 0; i < 100; i++) s += i; s", "4950"},
        {"function r(n) { return r(n + 1); } var m; try { r(0); } catch (e) { m = e; } m",
         "Runtime error: stack overflow"},
        {"var v; try { throw 42; } catch (e) { v = e; } v", "42"},
        {"var t = ''; for (var c in 'ab') t += c; t", "9798"},
        {"var a = [10, 20, 30]; delete a[1]; a[0] + ':' + a[1] + ':' + a[2]", "10:30:undefined"},
        {"7 / 2", "3.5"},
        {"var o = new Object(); o.x = 1; with (o) { x = 5; } o.x", "5"},
        {"var q = 9223372036854775807; q + 1", "-9223372036854775808"},
        {"var a = new Array(); a[0] = a; var r; try { r = '' + a; } catch (e) { r = e; } r",
         "Runtime error: stack overflow"},
        {"function T() { this.toString = function () { return '' + this; }; } var r; "
         "try { r = '' + new T(); } catch (e) { r = e; } r",
         "object"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
}

TEST_F(InterpApiTest, FailuresLeaveStateUsable) {
    // A compile error and an uncaught throw both answer 0, but only the first reports a line.
    EXPECT_EQ(interp_eval_source(interp, "var = ;"), 0);
    EXPECT_NE(std::string(vm->message).find("error: line"), std::string::npos);
    EXPECT_EQ(interp_eval_source(interp, "throw 'x';"), 0);
    EXPECT_STREQ(vm->message, "x");
    EXPECT_EQ(eval("1"), "1");
    // No error handler may stay linked after the failures, or a later error could jump to a frame
    // that has already returned.
    EXPECT_EQ(vm->error_chain, nullptr);
}

TEST_F(InterpApiTest, RunFileChoosesByExtensionOrMagic) {
    const char* src = "qv_interp_test_source.zss";
    FILE* f = fopen(src, "wb");
    fputs("var fromFile = 6 * 7; fromFile;", f);
    fclose(f);
    EXPECT_EQ(interp_run_file(interp, src), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 42);
    // A file that does not exist answers -1, which keeps it apart from the 0 of a script that
    // failed.
    EXPECT_EQ(interp_run_file(interp, "qv_no_such_file.zss"), -1);
    remove(src);

    EngineStream* image = compile_source_text(vm, "6 * 8;", interp_compile_flags(interp), nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    // The bytes are copied with their explicit length, because an image may contain zero bytes,
    // and before the stream that owns them is closed.
    std::string bytes((const char*)engine_stream_bytes(image), engine_stream_length(image));
    engine_stream_close(image);
    struct { const char* name; std::string content; } files[] = {
        {"qv_interp_test_image.ZSC", bytes},
        {"qv_interp_test_image_noext", "#!/usr/bin/zelph\n" + bytes},
    };
    // The two files hold the same image. One is recognised with an upper-case extension, the other
    // without an extension and behind a #! line.
    for (const auto& file : files) {
        FILE* out = fopen(file.name, "wb");
        fwrite(file.content.data(), 1, file.content.size(), out);
        fclose(out);
        // Clearing the result first ensures that 48 comes from this run and not from the previous
        // file.
        vm->result = value_undefined();
        EXPECT_EQ(interp_run_file(interp, file.name), 1) << file.name << ": " << vm->message;
        EXPECT_EQ(vm->result.u.i, 48) << file.name;
        remove(file.name);
    }
}

// Every check collects: anything a running script or a conversion still
// needs must be reachable from the roots at every check.
TEST_F(InterpApiTest, CollectingAtEveryCheckKeepsLiveValues) {
    vm->collect_at_every_check = true;
    // Set together with the flag so that the heap size does not hold back a collection.
    vm->heap.threshold = 0;
    // The list keeps 300 nodes reachable through one variable, while the string loop calls a
    // script toString in the middle of an addition, when partial results are held only by the
    // machine.
    const char* source =
        "function Node(v, next) { this.v = v; this.next = next; }\n"
        "function T() { this.toString = function () { return 'obj' + 1; }; }\n"
        "var list = null;\n"
        "for (var i = 0; i < 300; i++) list = new Node('n' + i, list);\n"
        "var s = ''; var t = new T();\n"
        "for (var j = 0; j < 50; j++) s = s + t + j;\n"
        "var count = 0; for (var p = list; p != null; p = p.next) count++;\n"
        "count + ':' + list.v + ':' + s";
    ASSERT_EQ(interp_eval_source(interp, source), 1) << vm->message;
    // The last node built is the head, hence n299. Each step of the second loop appends obj1 and
    // then j, so the text begins obj10obj11.
    std::string expected = "300:n299:";
    for (int j = 0; j < 50; j++) expected += "obj1" + std::to_string(j);
    EXPECT_EQ(text(vm->result), expected);
    // Guards the test itself: without frequent collections the values above would survive
    // trivially.
    EXPECT_GT(vm->heap.collections, 300u);
}
