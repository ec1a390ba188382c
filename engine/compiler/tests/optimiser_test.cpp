/*
 * Compiles small scripts to a text listing and searches it for instruction sequences that the
 * optimiser must produce, remove or leave alone. The second argument of compile_listing picks the
 * passes: 0 shows the plain code, one flag isolates a pass, and leaving it out uses the fixture's
 * default. The listing is matched as text, so instruction names and line breaks are part of each
 * expectation.
 */
#include <gtest/gtest.h>

#include "engine/compiler/tests/codegen_fixture.h"

static bool contains(const std::string& code, const std::string& part) { return code.find(part) != std::string::npos; }

TEST(Optimiser, DupStorePopBecomesTheStoreAlone) {
    CodeListing plain = compile_listing("function f() { var a; a = g; }", 0);
    EXPECT_TRUE(contains(plain.code, "load_global g\ndup\nstore_local 0\npop\n")) << plain.code;
    // The dup only kept a copy for the pop to discard, so both go and the store consumes the
    // single value.
    CodeListing optimised = compile_listing("function f() { var a; a = g; }", COMPILE_PASS_PUSH_POP);
    EXPECT_TRUE(contains(optimised.code, "load_global g\nstore_local 0\npush_undefined\n")) << optimised.code;
}

TEST(Optimiser, ConstantConditions) {
    CodeListing loop = compile_listing("while (true) f();");
    EXPECT_FALSE(contains(loop.code, "push_true")) << loop.code;
    CodeListing never = compile_listing("while (false) f();", COMPILE_PASS_PUSH_POP);
    EXPECT_TRUE(contains(never.code, "jump L")) << never.code;
    CodeListing endless = compile_listing("for (;;) f();");
    EXPECT_FALSE(contains(endless.code, "jump_false")) << endless.code;
}

TEST(Optimiser, PopUnderThenPopBecomesPopN) {
    CodeListing l = compile_listing("function f() { g(1); }", COMPILE_PASS_PUSH_POP);
    // One argument gives pop_under 3, and the pop after it adds one: 3 + 1 = 4.
    EXPECT_TRUE(contains(l.code, "call_value\npop_n 4\n")) << l.code;
}

TEST(Optimiser, JumpThreadingAndUnreachableCode) {
    CodeListing l = compile_listing("function f(a) { if (a) { return 1; } else { while (a) a(); } }");
    EXPECT_EQ(l.stack_fault, "");
    // nothing follows a return or a jump up to the next label
    for (size_t at = 0; (at = l.code.find("return_top\n", at)) != std::string::npos; at++) {
        // 11 is the length of "return_top" plus its newline, so next is the start of the following
        // line. That line may only be a label or the heading of another function.
        size_t next = at + 11;
        if (next < l.code.size()) {
            EXPECT_TRUE(l.code[next] == 'L' || l.code.compare(next, 8, "function") == 0) << l.code;
        }
    }
}

TEST(Optimiser, DeadStoreRules) {
    // store then load of a local that is dead afterwards: the value stays
    CodeListing dead = compile_listing("function f() { var a = g; return a; }");
    EXPECT_TRUE(contains(dead.code, "load_global g\nreturn_top\n")) << dead.code;
    // live afterwards: kept
    CodeListing live = compile_listing("function f() { var a = g; h(a); return a; }");
    EXPECT_TRUE(contains(live.code, "store_local 0\nload_local 0\n")) << live.code;
    // set inside try and read only in catch: kept
    CodeListing in_try = compile_listing("function f() { var a = 0; try { a = g; h(a); } catch (e) { return a; } }");
    EXPECT_TRUE(contains(in_try.code, "store_local 0\nload_local 0\n")) << in_try.code;
    // a release (delete) of the local is a use
    CodeListing released = compile_listing("function f() { var a = 0; a = g; h(a); delete a; }");
    EXPECT_TRUE(contains(released.code, "store_local 0\nload_local 0\n")) << released.code;
    // locals from 32 up are never touched
    std::string many = "function f() {";
    for (int i = 0; i < 40; i++) many += " var v" + std::to_string(i) + ";";
    // Assigning from 30 upwards puts locals on both sides of the limit at 32 into one function, so
    // the same store and load pair must vanish for 30 yet survive for 32 to 39.
    for (int i = 30; i < 40; i++) many += " v" + std::to_string(i) + " = g; h(v" + std::to_string(i) + ");";
    many += " }";
    CodeListing wide = compile_listing(many);
    for (int i = 32; i < 40; i++)
        EXPECT_TRUE(
            contains(wide.code, "store_local " + std::to_string(i) + "\nload_local " + std::to_string(i) + "\n"))
            << i;
    EXPECT_FALSE(contains(wide.code, "store_local 30\n")) << "30 is dead after its load";
}

TEST(Optimiser, PopUnderMergesOnlyWhileTheCountFitsAByte) {
    std::string call = "function f() { g(";
    // 125 arguments give pop_under 127. Merging the pop would need a count of 128, one more than a
    // signed byte holds, so the two instructions must stay separate.
    for (int i = 0; i < 125; i++) call += (i ? ",0" : "0");
    call += "); }";
    CodeListing l = compile_listing(call, COMPILE_PASS_PUSH_POP);
    EXPECT_TRUE(contains(l.code, "pop_under 127\npop\n")) << l.code;
    EXPECT_EQ(l.stack_fault, "");
}
