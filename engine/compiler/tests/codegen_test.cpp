/*
 * Checks generated code by compiling short scripts with compile_listing and comparing the listing,
 * the diagnostics or the stack check's verdict. Some tests fix the whole listing, others look for
 * a telling run of instructions. Where a test passes 0 as the passes, it sees the code as
 * generated, before the optimiser changes it. The last tests push counts and lengths to their
 * limits.
 */
#include <gtest/gtest.h>

#include "engine/compiler/tests/codegen_fixture.h"

// A plain substring search, so the expected parts end in a newline where a number must not match
// the start of a longer one.
static bool contains(const std::string& code, const std::string& part) { return code.find(part) != std::string::npos; }

TEST(CodeGenerator, ModuleKeepsTheLastExpressionAsItsResult) {
    CodeListing l = compile_listing("1 + 2");
    EXPECT_EQ(l.code, "function .main\npush_1\npush_2\nadd\n");
    // A var statement leaves no value, so undefined is pushed as the module's result.
    EXPECT_EQ(compile_listing("var x = 1;").code, "function .main\npush_1\nstore_global x\npush_undefined\n");
    EXPECT_EQ(compile_listing("function f() {}").code,
              "function f\nload_arg 1\nadd_2\nensure_args 2\npush_undefined\nreturn_top\n");
}

TEST(CodeGenerator, ArgumentsLocalsAndGlobals) {
    CodeListing l = compile_listing("function f(a) { a = 5; var b = a; g = b; return arguments[0]; }");
    // The first parameter is argument 2 in the listing.
    EXPECT_TRUE(contains(l.code, "store_arg 2\n")) << l.code;
    EXPECT_TRUE(contains(l.code, "reserve_locals 2\n")) << l.code; // arguments and b
    EXPECT_TRUE(contains(l.code, "load_arg_at\n")) << l.code;
    EXPECT_TRUE(contains(l.code, "store_global g\n")) << l.code;
    EXPECT_EQ(l.stack_fault, "");

    // A name used before its var declaration is still the global there.
    CodeListing before = compile_listing("function f() { x = 1; var x = 2; return x; }");
    EXPECT_TRUE(contains(before.code, "store_global x\n")) << before.code;
}

TEST(CodeGenerator, CallArgumentsRunLastFirst) {
    CodeListing l = compile_listing("f(g(), h());");
    // h runs before g. Each pop_under removes the call's cells from beneath its result: 2 for a
    // call without arguments (count and callee), 4 for f (two arguments, count and callee).
    EXPECT_EQ(l.code, "function .main\n"
                      "push_0\nload_global h\ncall_value\npop_under 2\n"
                      "push_0\nload_global g\ncall_value\npop_under 2\n"
                      "push_2\nload_global f\ncall_value\npop_under 4\n");
}

TEST(CodeGenerator, WithBlocksResolveNamesThroughScopes) {
    CodeListing l = compile_listing("with (o) { while (1) { typeof u; f(); } }");
    // Inside the with, a name may turn out to be a property of o, so both names are looked up
    // through the scopes at run time.
    EXPECT_TRUE(contains(l.code, "load_scoped u\ntype_of\n")) << l.code;
    EXPECT_TRUE(contains(l.code, "load_scoped f\ncall_scoped f\n")) << l.code;
    EXPECT_EQ(l.stack_fault, "");
}

TEST(CodeGenerator, JumpsUnwindWithTryAndForInCells) {
    // break out of a switch nested in a with inside a loop: no with_end
    CodeListing sw = compile_listing("while (1) { with (o) { switch (x) { case 1: break; } } }", 0);
    // First and last match coincide when there is just one with_end. The break leaves the switch
    // but stays inside the with, so it must not end it.
    EXPECT_EQ(sw.code.find("with_end"), sw.code.rfind("with_end")) << "only the with's own end\n" << sw.code;
    // break out of a for-in to an outer label pops the two for-in cells
    CodeListing fi = compile_listing("outer: while (1) { for (k in o) { break outer; } }");
    EXPECT_TRUE(contains(fi.code, "pop_n 2\njump")) << fi.code;
    // break out of a with inside a loop ends the with
    CodeListing wl = compile_listing("while (1) { with (o) { break; } }", 0);
    EXPECT_TRUE(contains(wl.code, "with_end 1\njump")) << wl.code;
    // a return inside try computes its value first, then leaves the try
    CodeListing rt = compile_listing("function f() { try { return g(); } finally { h(); } }");
    // pop_under 2 clears the call of g from beneath its result, which then stays on top while the
    // try is left.
    EXPECT_TRUE(contains(rt.code, "pop_under 2\ntry_end 1\nreturn_top\n")) << rt.code;
    for (const CodeListing* l : {&sw, &fi, &wl, &rt}) EXPECT_EQ(l->stack_fault, "");
}

TEST(CodeGenerator, InvalidJumpsAreErrors) {
    EXPECT_EQ(compile_listing("x;\nbreak;").diagnostics, "error: line 1: invalid break\r\n");
    EXPECT_EQ(compile_listing("continue;").diagnostics, "error: line 0: invalid continue\r\n");
    // A switch is a target for break but not for continue.
    EXPECT_EQ(compile_listing("switch (1) { case 1: continue; }").diagnostics, "error: line 0: invalid continue\r\n");
    EXPECT_EQ(compile_listing("L: { break M; }").diagnostics, "error: line 0: invalid break\r\n");
    // A labelled block can be left by name even though it is no loop.
    EXPECT_FALSE(compile_listing("L: { break L; }").failed);
}

TEST(CodeGenerator, DllimportCallsRegisterFunctionWithNineStrings) {
    CodeListing l =
        compile_listing("dllimport 'user32.dll' stdcall long MessageBoxA(long, String, String, long) as msgBox;");
    // The nine strings are four parameter types (last first), the return type, the convention, the
    // alias, the exported name and the library. pop_under 11 removes them together with the count
    // and Dll.
    EXPECT_EQ(l.code,
              "function .main\n"
              "push_const 'long'\npush_const 'String'\npush_const 'String'\npush_const 'long'\n"
              "push_const 'long'\npush_const 'stdcall'\npush_const 'msgBox'\npush_const 'MessageBoxA'\n"
              "push_const 'user32.dll'\npush_int 9\nload_global Dll\ncall_member registerFunction\npop_under 11\n");
    CodeListing named = compile_listing("dllimport kernel32 stdcall void Sleep(long);");
    // A library given as a name is loaded as a global. The count is 6 even without an alias: one
    // parameter type, return type, convention, two names and the library.
    EXPECT_TRUE(contains(named.code, "push_const 'Sleep'\nload_global kernel32\npush_int 6\n")) << named.code;
}

TEST(CodeGenerator, StructDeclarationAssignsItsTypeText) {
    CodeListing l = compile_listing("struct { long x; } P; 1;");
    // The struct's name becomes the root element and its field a child element, all in one
    // constant stored in the global P.
    EXPECT_TRUE(contains(l.code, "push_const '<P type=\"struct\"><x type=\"long\"></x></P>'\nstore_global P\n"))
        << l.code;
}

TEST(CodeGenerator, NestedFunctionsBecomePropertiesOfTheEnclosingFunction) {
    CodeListing l = compile_listing("function f() { function g() {} }");
    EXPECT_TRUE(contains(l.code, "function @F_0\n")) << l.code;
    // The nested function is compiled on its own as @F_0 and then stored in f as the member g.
    EXPECT_TRUE(contains(l.code, "load_global @F_0\nload_global f\nstore_member g\n")) << l.code;
}

// Every construct, optimised or not, keeps the stack balanced.
TEST(CodeGenerator, StackDisciplineHoldsForEveryConstruct) {
    const char* programs[] = {
        "var a = [1,,3], o = {x: 1, 'y': 2, 3: 4}; a[0] += o.x; o.y++; --a[1]; delete o.x; delete a[0]; delete z; "
        "delete 1;",
        "for (var i = 0; i < 3; i++) { if (i == 1) continue; else break; }",
        "for (k in o) { if (k) continue; } for (var v in o) ;",
        "do { x = x ? y : z; } while (x && y || z);",
        "switch (x) { default: a; case 1: b; break; case 2: c; }",
        "switch (x) { case 1: case 2: default: }",
        "try { a(); } catch (e if e == 2) { b(); } catch (f) { c(); } finally { d(); }",
        "try { a(); } catch (e) { }",
        "try { a(); } finally { }",
        "while (1) { try { a(); } catch (e) { continue; } finally { break; } }",
        "function f(a, b) { with (a) { return b + arguments.length; } }",
        "x = new A(1, 2).b(3)[4]; y = new B; z = ~x, -y, !z, +x, void 0, typeof q;",
        "L: for (;;) { M: for (;;) { continue L; } }",
        "x = /ab/g; y = 1.5; z = 12345678901;",
        "+ng++ > 5; OOO", // the dup of the postfix is read again after its copy is stored
        "a = b; c = d = e; f.g = h[i] = j; k += l;",
    };
    for (const char* program : programs) {
        // Running with no passes and with all of them tells a generator fault from one brought in
        // by the optimiser.
        for (uint32_t passes : {0u, (uint32_t)COMPILE_ALL_PASSES}) {
            CodeListing l = compile_listing(program, passes);
            EXPECT_FALSE(l.failed) << program << "\n" << l.diagnostics;
            EXPECT_EQ(l.stack_fault, "") << program << "\n" << l.code;
        }
    }
}

// Operands are bytes or halves in the image: long argument lists and large
// literals still remove the right number of cells.
TEST(CodeGenerator, LargeCountsFitTheirOperands) {
    std::string array = "x = [";
    for (int i = 0; i < 300; i++) array += std::to_string(i) + ",";
    // The closing 0 follows the last comma, so the array has 301 elements and no hole at the end.
    array += "0];";
    CodeListing l = compile_listing(array, 0);
    EXPECT_EQ(l.stack_fault, "");
    // 303 cells do not fit one operand, so the removal is split: 127 + 127 + 49 = 303.
    EXPECT_TRUE(contains(l.code, "pop_under 127\npop_under 127\npop_under 49\n")) << "301 elements + 2";

    std::string params = "function f(";
    for (int i = 0; i < 130; i++) params += (i ? ",p" : "p") + std::to_string(i);
    params += ") {}";
    // Too many parameters must end in a diagnostic rather than in code with a wrong operand.
    EXPECT_EQ(compile_listing(params).diagnostics, "error: line 0: syntax error: program too large\r\n");
}

// Long left-associative chains are common in generated scripts (text built
// piece by piece); they compile, and only absurd lengths are refused.
TEST(CodeGenerator, LongOperatorChains) {
    std::string chain = "x = 'a'";
    // The parser builds such a chain in a loop, but each operator makes the tree one level deeper
    // on its left side.
    for (int i = 0; i < 3000; i++) chain += " + 'a'";
    CodeListing ok = compile_listing(chain + ";");
    EXPECT_FALSE(ok.failed) << ok.diagnostics;
    std::string absurd = "x = 1";
    for (int i = 0; i < 300000; i++) absurd += "+1";
    CodeListing refused = compile_listing(absurd + ";");
    // A chain of 300000 operators has to be refused with an error, not exhaust the native stack.
    EXPECT_EQ(refused.diagnostics, "error: line 0: syntax error: program nested too deeply\r\n");
}
