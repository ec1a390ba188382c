// Scripts compiled and run end to end: source -> image -> loader ->
// interpreter, with the run's result as text. Each script runs with the
// optimiser's passes and without them, and both must agree.
#include <gtest/gtest.h>

#include <string>

#include "engine/compiler/compiler.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/module.h"
#include "engine/vm/vm.h"

namespace {

// Takes a value that already holds a string. Each unit is narrowed to one char, so the expected
// texts have to stay within ASCII.
std::string text_of(const ScriptValue& v) {
    std::string s;
    for (uint32_t i = 0; i < v.u.s->length; i++) s += (char)v.u.s->text[i];
    return s;
}

// The result's string form, or "compile: ..." / "runtime: ..." with the message.
std::string run(const std::string& source, bool optimise = true) {
    // The switch is global rather than tied to a VM. It is set just before the compile and put
    // back to true right after it, before any early outcome is handled, so one unoptimised run
    // cannot affect later compiles.
    compile_set_optional_passes(optimise);
    ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
    std::string out;
    EngineStream* image = compile_source_text(vm, source.c_str(), 0, nullptr, nullptr);
    compile_set_optional_passes(true);
    if (!image) {
        // The message is read through the VM, so it is copied into out before vm_destroy.
        out = std::string("compile: ") + vm->message;
    } else {
        CompiledScript* script = module_load_memory(engine_stream_bytes(image), engine_stream_length(image));
        // The image is closed as soon as loading returns, whether or not it gave a script, and so
        // before the script runs.
        engine_stream_close(image);
        if (!script) {
            out = "load failed";
        } else if (!module_run(vm, script)) {
            out = std::string("runtime: ") + vm->message;
        } else {
            // The result is converted inside a host entry, and its characters are copied into out
            // there, so the returned text does not depend on the VM afterwards. If the callback
            // does not reach that assignment, out stays empty and the case fails unless it expects
            // an empty text.
            vm_host_entry(vm, false, true, [&] {
                ScriptValue text;
                value_to_string(vm, vm->result, &text);
                out = text_of(text);
                return 1;
            });
        }
        // Reached after a runtime error too, and ahead of vm_destroy, so the script goes before
        // the VM it ran in.
        module_free(script);
    }
    vm_destroy(vm);
    return out;
}

struct ScriptCase {
    // Only printed when a case fails, to tell which one it was.
    const char* what;
    const char* source;
    // The final value as text. Integers are 64 bits wide: -1 >>> 60 leaves 15, and the shift case
    // adds up as -6 + 16 - 4 + 15 + 2 + 7 + 5 = 35. Iterating over 'ab' yields character codes, so
    // s becomes 97 * 1000 + 98 = 97098. In the prefix and postfix case a is 5, b is 7 and i ends
    // at 7, giving 577.
    const char* result;
};

// Several rows pin behaviour that differs from standard JavaScript, so do not correct them to
// match it: arguments are evaluated last to first ("hg"), the first of two equal object keys wins,
// a return inside try skips finally, a for loop's var is local to the loop, and this is null in a
// plain call. The loops with 5000 and 3000 rounds leave catch or finally by a jump, where a
// handler or stack cell left behind per round would pile up. In the switch row, 9 enters the
// default in the middle and falls through into case 3, giving "dc".
const ScriptCase cases[] = {
    {"arithmetic", "1 + 2 * 3", "7"},
    {"last expression", "var a = 1; a = a + 1; a;", "2"},
    {"missing arguments", "function f(a, b) { return typeof b; } f()", "undefined"},
    {"extra arguments", "function f(a, b) { return arguments.length; } f(1, 2, 3, 4)", "4"},
    {"arguments is a copy", "function f(a) { a = 5; return arguments[0]; } f(1)", "1"},
    {"argument order",
     "var log = ''; function g() { log += 'g'; return 1; } function h() { log += 'h'; return 2; }"
     "function f(a, b) { return a * 10 + b; } f(g(), h()) + log",
     "12hg"},
    {"object literal key repeated", "var o = {a: 1, a: 2}; o.a", "1"},
    {"labelled continue", "var n = 0; outer: for (var i = 0; i < 3; i++) { while (true) { n++; continue outer; } } n",
     "3"},
    {"for var is local to the loop", "i = 'global'; for (var i = 0; i < 3; i++) ; i", "global"},
    {"guarded catch", "var r; try { throw 1; } catch (e if e == 2) { r = 'first'; } catch (e) { r = 'second'; } r",
     "second"},
    {"first unguarded catch", "var r; try { throw 1; } catch (e) { r = 'first'; } catch (e) { r = 'second'; } r",
     "first"},
    {"finally rethrows", "var f = 0, r; try { try { throw 'x'; } finally { f = 1; } } catch (e) { r = e + f; } r",
     "x1"},
    {"return in try",
     "function g() { throw 'boom'; } function f() { try { return g(); } catch (e) { return 'caught ' + e; } } f()",
     "caught boom"},
    {"switch",
     "function s(x) { var r = ''; switch (x) { case 1: r += 'a'; case 2: r += 'b'; break; default: r += 'd'; case 3: r "
     "+= 'c'; } return r; }"
     "s(1) + ',' + s(2) + ',' + s(3) + ',' + s(9)",
     "ab,b,c,dc"},
    {"for-in over an object", "var n = 0; for (var k in {a: 1, b: 2}) if (k == 'a' || k == 'b') n++; n", "2"},
    {"for-in over a string", "var s = 0; for (var c in 'ab') s = s * 1000 + c; s", "97098"},
    {"recursion too deep", "function r(n) { return r(n + 1); } var m; try { r(0); } catch (e) { m = e; } m",
     "Runtime error: stack overflow"},
    {"return in try skips finally", "var f = 0; function g() { try { return 1; } finally { f = 1; } } g() * 10 + f",
     "10"},
    {"with", "var o = {a: 1}; with (o) { a = 5; } o.a", "5"},
    {"continue out of catch in a loop",
     "var n = 0; for (var i = 0; i < 5000; i++) { try { throw i; } catch (e) { n++; continue; } } n", "5000"},
    {"break out of finally in a loop", "var n = 0; while (true) { try { n++; } finally { if (n == 3000) break; } } n",
     "3000"},
    {"store kept for catch", "function f() { var a = 0; try { a = 1; throw 2; } catch (e) { return a; } } f()", "1"},
    {"nested function property", "function f() { function g() { return 7; } return 0; } f(); f.g()", "7"},
    {"struct text", "struct { long x; } P; P", "<P type=\"struct\"><x type=\"long\"></x></P>"},
    {"compound member assignment", "var o = {n: 2}; o.n *= 5; o.n++; o.n", "11"},
    {"string literal unicode escape", "'\\u4E2D'[0]", "20013"},
    {"regular expression escapes stay escapes", "/a\\nb/.test('a\\nb') + ',' + /a\\nb/.test('a')", "true,false"},
    {"regular expression decoded escapes", "/a\\x2Eb/.test('a.b') + ',' + /a\\x2Eb/.test('axb') + ',' + /\\u4E2D/.test('\\u4E2D')",
     "true,false,true"},
    {"conditional", "var x = 3; x > 2 ? 'big' : 'small'", "big"},
    {"delete of a non-reference", "typeof delete 1", "undefined"},
    {"delete of a member", "var o = {a: 1, b: 2}; delete o.a; typeof o.a + typeof o.b", "undefinednumber"},
    {"new with a script constructor", "function P(x) { this.x = x; return 5; } var p = new P(4); p.x", "4"},
    {"method call this", "var o = {v: 3, m: 0}; o.m = function () { return this.v; }; o.m()", "3"},
    {"call through with", "var o = {v: 9, m: 0}; o.m = function () { return this.v; }; var r; with (o) { r = m(); } r",
     "9"},
    {"this in a plain call", "function f() { return this; } f() === null", "true"},
    {"logical operators keep values", "(0 || 'x') + (1 && 'y') + (null && 1)", "xynull"},
    {"do-while", "var i = 0; do { i += 2; } while (i < 7); i", "8"},
    {"bit and shift operators", "(~5) + (1 << 4) + (-16 >> 2) + (-1 >>> 60) + (6 & 3) + (6 | 3) + (6 ^ 3)", "35"},
    {"postfix value compared", "var ng = 1; (+ng++ > 5) + ',' + ng", "false,2"},
    {"prefix and postfix", "var i = 5; var a = i++; var b = ++i; a * 100 + b * 10 + i", "577"},
    {"compound assignments", "var x = 7; x -= 2; x *= 3; x /= 5; x %= 2; x <<= 3; x >>= 1; x |= 1; x ^= 4; x &= 7; x",
     "1"},
    {"nested try with rethrow from catch",
     "var r = ''; try { try { throw 'a'; } catch (e) { r += e; throw 'b'; } finally { r += 'f'; } } catch (e) { r += "
     "e; } r",
     "afb"},
    {"guard that throws",
     "var r; try { try { throw 1; } catch (e if undefinedFunction()) { r = 'no'; } } catch (e) { r = 'outer'; } r",
     "outer"},
    {"switch on strings", "var s = 'b', r; switch (s) { case 'a': r = 1; break; case 'b': r = 2; break; } r", "2"},
    {"switch without a match", "var r = 0; switch (5) { case 1: r = 1; } r", "0"},
    {"label break out of a block", "var r = 1; L: { r = 2; break L; r = 3; } r", "2"},
    {"top-level block var is local", "x = 'g'; { var x = 1; } x", "g"},
};

TEST(RunScript, ResultsWithAndWithoutTheOptimiser) {
    for (const ScriptCase& c : cases) {
        // Both runs are compared with the same expected text, so a mismatch in only one of them
        // points to the optional passes or to the plain code.
        EXPECT_EQ(run(c.source, true), c.result) << c.what;
        EXPECT_EQ(run(c.source, false), c.result) << c.what << " (unoptimised)";
    }
}

// Array literals pass the negated element count to the Array constructor, so
// that [5] is one element and not an empty array of length 5.
TEST(RunScript, ArrayLiterals) {
    // The hole counts towards the length: 3 * 10 + 3 = 33.
    EXPECT_EQ(run("var a = [1, , 3]; a.length * 10 + a[2]"), "33");
    EXPECT_EQ(run("[5].length"), "1");
    // for-in over an array yields values, not indexes, and visits the hole as undefined: 5 + 100 +
    // 7 = 112.
    EXPECT_EQ(run("var s = 0; for (var v in [5, , 7]) s += v === undefined ? 100 : v; s"), "112");
}

TEST(RunScript, CompileErrorsReachTheMessageBuffer) {
    // The text after the prefix is the front end's diagnostic with its line ending, the same one
    // the parser test expects for this source. No script is loaded or run in this case.
    EXPECT_EQ(run("a = ;"), "compile: error: line 0: syntax error: invalid expression\r\n");
}

} // namespace
