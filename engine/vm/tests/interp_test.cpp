/*
 * Runs small hand-assembled scripts through the interpreter and checks what they leave in the VM:
 * the result, globals, the message and the trace of warnings. Tests assemble functions with
 * CodeBuilder, take names and constants from ImageBuilder, and pass both to run_main, which
 * answers 1 for a completed run and 0 for one ended by an error. Calls by value share one stack
 * layout: arguments from last to first, their count, then the callee, with the result on top
 * afterwards. Inside a function, argument slot 0 is this, slot 1 the count and slot 2 the first
 * argument.
 */
#include <cstring>
#include <functional>

#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "engine/vm/tests/script_fixture.h"

using InterpTest = ScriptTest;

// f(a, b) = a + b, with the argument adjustment every function starts with.
static CodeBuilder adder() {
    // ENSURE_ARGS takes the number of cells present, which is the count plus 2 for this and the
    // count itself, and asks for 4: those two, a and b. A call without arguments has 2 cells, so
    // both parameters are filled in as undefined.
    CodeBuilder f;
    f.op(OP_LOAD_ARG, 1).op(OP_ADD_2).op(OP_ENSURE_ARGS, 4);
    f.op(OP_LOAD_ARG, 2).op(OP_LOAD_ARG, 3).op(OP_ADD).op(OP_RETURN_TOP);
    return f;
}

// Pushes a call of global `name` with the given integer arguments.
static void call_global(CodeBuilder& c, ImageBuilder& image, const char* name, std::vector<int32_t> args) {
    // The last argument goes first, so the first one ends up next to the count. The comparison
    // uses i before the decrement, so an empty list pushes nothing even though i is unsigned.
    for (size_t i = args.size(); i-- > 0;) c.op(OP_PUSH_INT, args[i]);
    c.op(OP_PUSH_INT, (int32_t)args.size()).op(OP_LOAD_GLOBAL, (int32_t)image.identifier(name));
    // POP_UNDER keeps the result and drops what lies beneath it: the arguments, the count and the
    // callee. Two arguments make 4 cells.
    c.op(OP_CALL_VALUE).op(OP_POP_UNDER, (int32_t)args.size() + 2);
}

TEST_F(InterpTest, ArithmeticAndCalls) {
    ImageBuilder image;
    image.function("add", adder());
    CodeBuilder main;
    call_global(main, image, "add", {40, 2});
    // HALT ends the run with the top cell as vm->result, 42 here.
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.tag, TagInteger);
    EXPECT_EQ(vm->result.u.i, 42);
}

// Slot 1 keeps the number the caller passed, whatever ENSURE_ARGS added. So probe() sees 0 with b
// undefined, and probe(1, 2, 3, 4) sees 4 with b a number.
TEST_F(InterpTest, MissingArgumentsAreUndefinedAndExtraOnesCounted) {
    ImageBuilder image;
    CodeBuilder probe;  // returns [typeof b, count]
    probe.op(OP_LOAD_ARG, 1).op(OP_ADD_2).op(OP_ENSURE_ARGS, 4);
    // The usual way to construct in these tests: CONSTRUCT leaves the count, the new object and
    // one more cell. POP drops that top cell and POP_UNDER removes the count, so just the object
    // stays.
    probe.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Array")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
    // STORE_ELEMENT takes value, container and key, with the key on top. ROTATE 3 moves the top
    // cell below the next two, so array, 0, type becomes type, array, 0. The DUP before it keeps
    // one array for the second store and the return.
    probe.op(OP_DUP).op(OP_PUSH_0).op(OP_LOAD_ARG, 3).op(OP_TYPE_OF).op(OP_ROTATE, 3).op(OP_STORE_ELEMENT);
    probe.op(OP_DUP).op(OP_PUSH_1).op(OP_LOAD_ARG, 1).op(OP_ROTATE, 3).op(OP_STORE_ELEMENT).op(OP_RETURN_TOP);
    image.function("probe", probe);
    CodeBuilder main;
    call_global(main, image, "probe", {});
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("none"));
    call_global(main, image, "probe", {1, 2, 3, 4});
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    ScriptValue none = vm_global(vm, "none");
    EXPECT_EQ(text_of(*array_lookup(vm, none, 0)), "undefined");
    EXPECT_EQ(array_lookup(vm, none, 1)->u.i, 0);
    EXPECT_EQ(text_of(*array_lookup(vm, vm->result, 0)), "number");
    EXPECT_EQ(array_lookup(vm, vm->result, 1)->u.i, 4);
}

// One function answers its this in both calls: null when called as a plain global, and o itself
// when called through o.
TEST_F(InterpTest, ThisOfPlainAndMethodCalls) {
    ImageBuilder image;
    CodeBuilder self;
    self.op(OP_LOAD_ARG, 0).op(OP_RETURN_TOP);
    image.function("self", self);
    CodeBuilder main;
    call_global(main, image, "self", {});
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("plain"));
    // o = new Object; o.self = self; o.self()
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("o"));
    // STORE_MEMBER takes the value first and the object on top. The name self serves as global and
    // as property through one identifier constant.
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("self")).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("o"));
    main.op(OP_STORE_MEMBER, (int32_t)image.identifier("self"));
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("o"));
    // CALL_MEMBER finds the callee through the object, so the count and the object are the cells
    // that POP_UNDER 2 removes.
    main.op(OP_CALL_MEMBER, (int32_t)image.identifier("self")).op(OP_POP_UNDER, 2).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm_global(vm, "plain").tag, TagNull);
    EXPECT_EQ(vm->result.tag, TagObject);
    EXPECT_EQ(vm->result.u.o, vm_global(vm, "o").u.o);
}

TEST_F(InterpTest, TryCatchesThrownValuesAndRuntimeErrorsAcrossFrames) {
    ImageBuilder image;
    CodeBuilder recurse;  // endless recursion
    recurse.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("recurse")).op(OP_CALL_VALUE).op(OP_RETURN_TOP);
    image.function("recurse", recurse);
    CodeBuilder main;
    // TRY_BEGIN names the handler. The throw resumes there with the thrown value on the stack,
    // where STORE_GLOBAL takes it.
    main.jump(OP_TRY_BEGIN, "h1").op(OP_PUSH_INT, 42).op(OP_THROW_TOP).label("h1");
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("caught"));
    main.jump(OP_TRY_BEGIN, "h2");
    // The error is raised many frames below main, yet the handler has to run in main's own frame.
    // Had the call returned, the first HALT would end the run with another result and the text
    // check below would fail.
    call_global(main, image, "recurse", {});
    main.op(OP_TRY_END, 1).op(OP_HALT).label("h2").op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm_global(vm, "caught").u.i, 42);
    EXPECT_EQ(text_of(vm->result), "Runtime error: stack overflow");
    // Both handlers were left by a throw and not by TRY_END, and they must be unlinked all the
    // same.
    EXPECT_EQ(vm->error_chain, nullptr);
}

TEST_F(InterpTest, UncaughtThrowEndsTheEntryWithItsText) {
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_PUSH_CONST, (int32_t)image.string("x")).op(OP_THROW_TOP);
    // Saved before the run: a failed run has to put the stack pointer back where it was, without
    // the cells it pushed.
    ScriptValue* sp_before = vm->sp;
    EXPECT_EQ(run_main(image, main), 0);
    EXPECT_STREQ(vm->message, "x");
    EXPECT_EQ(vm->sp, sp_before);
}

// A host function that calls its first argument back and answers whether
// that nested call completed.
static void call_back(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args) {
    // The result tells three outcomes apart: 1 when the nested call completed, 100 when it failed
    // with the stack pointer back in place, 200 when it failed and left the stack moved.
    ScriptValue* sp_before = vm->sp;
    ScriptValue inner[1] = {value_int(0)};
    int ok = vm_call_value(vm, nullptr, proc_arg(args, 1), 1, inner);
    *result = value_int(ok ? 1 : (vm->sp == sp_before ? 100 : 200));
}

TEST_F(InterpTest, ErrorInNestedHostCallEndsOnlyTheInnerCall) {
    define_host_function("callBack", call_back);
    ImageBuilder image;
    CodeBuilder failing;
    failing.op(OP_PUSH_CONST, (int32_t)image.string("inner")).op(OP_THROW_TOP);
    image.function("failing", failing);
    CodeBuilder main;
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("failing")).op(OP_PUSH_1);
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("callBack")).op(OP_CALL_VALUE).op(OP_POP_UNDER, 3);
    // Reached only if the outer script goes on after the host call. The expected 101 is 100 + 1; a
    // completed inner call would give 2 and an unbalanced stack 201.
    main.op(OP_PUSH_1).op(OP_ADD).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 101);
}

TEST_F(InterpTest, NestedHostCallsHitStackOverflowNotACrash) {
    define_host_function("callBack", call_back);
    ImageBuilder image;
    // Each round adds a host call on the native stack as well as a script frame, so the limit has
    // to strike before the native stack runs out. The innermost call fails, callBack turns that
    // into an integer, and the outer levels return normally, so the run still answers 1.
    CodeBuilder again;  // again() calls callBack(again)
    again.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("again")).op(OP_PUSH_1);
    again.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("callBack")).op(OP_CALL_VALUE).op(OP_POP_UNDER, 3);
    again.op(OP_RETURN_TOP);
    image.function("again", again);
    CodeBuilder main;
    call_global(main, image, "again", {});
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    // The counter must be back at zero although the deepest call ended in an error instead of a
    // return.
    EXPECT_EQ(vm->nesting, 0u);
}

// Each step provokes one warning, in the order of the expected list, and execution goes on after
// it.
TEST_F(InterpTest, WarningsGoToTheTraceSink) {
    ImageBuilder image;
    uint32_t nothing = image.identifier("nothing");
    CodeBuilder main;
    main.op(OP_LOAD_GLOBAL, (int32_t)nothing).op(OP_POP);
    main.op(OP_PUSH_1).op(OP_LOAD_MEMBER, (int32_t)image.identifier("size")).op(OP_POP);
    // The integer 1 stands where a function should be, and in the next step where an object should
    // be. A call that finds nothing to run still leaves a result, so three cells are dropped: the
    // count, the callee or object, and the result.
    main.op(OP_PUSH_0).op(OP_PUSH_1).op(OP_CALL_VALUE).op(OP_POP_N, 3);
    main.op(OP_PUSH_0).op(OP_PUSH_1).op(OP_CALL_MEMBER, (int32_t)image.identifier("frob")).op(OP_POP_N, 3);
    main.op(OP_PUSH_0).op(OP_PUSH_UNDEFINED).op(OP_CONSTRUCT).op(OP_POP_N, 3);
    main.op(OP_PUSH_CONST, (int32_t)image.string("ab")).op(OP_PUSH_INT, 5).op(OP_LOAD_ELEMENT).op(OP_POP);
    main.op(OP_PUSH_1).op(OP_PUSH_CONST, (int32_t)image.string("ab")).op(OP_PUSH_0).op(OP_STORE_ELEMENT);
    // A null key gets the same warning as index 0 did: the string comes straight from a constant,
    // and that is what rules out the store.
    main.op(OP_PUSH_1).op(OP_PUSH_CONST, (int32_t)image.string("ab")).op(OP_PUSH_NULL).op(OP_STORE_ELEMENT);
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    std::vector<std::string> expected = {
        "Warning: using undefined variable \"nothing\"",
        "Warning: using undefined property \"size\"",
        "Warning: call a undefined function",
        "Warning: unknown method \"frob\"",
        "Warning: invalid constructor",
        "Warning: string index out of range",
        "Warning: can't change a static string",
        "Warning: can't change a static string",
    };
    // Comparing the whole list also catches a missing, extra or reordered warning.
    EXPECT_EQ(trace, expected);
}

TEST_F(InterpTest, LongNamesInWarningsAreBounded) {
    ImageBuilder image;
    // The name has to be longer than kVmMessageSize for this test to mean anything. The text is
    // then cut to the buffer, less one byte for the terminator.
    std::string name(5000, 'n');
    CodeBuilder main;
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier(name)).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].size(), (size_t)kVmMessageSize - 1);
}

TEST_F(InterpTest, ElementsOnStringsArraysAndObjects) {
    ImageBuilder image;
    uint32_t s = image.identifier("s"), a = image.identifier("a"), o = image.identifier("o");
    CodeBuilder main;
    // s = "ab" + "" (a non-static copy); s[4] = 20013; s[0] = "xyz"; s[1] = ""
    main.op(OP_PUSH_CONST, (int32_t)image.string("ab")).op(OP_PUSH_CONST, (int32_t)image.string("")).op(OP_ADD);
    main.op(OP_STORE_GLOBAL, (int32_t)s);
    // Storing at 4 in a string of length 2 grows it to 5 and fills the gap with spaces. In the
    // next two stores "xyz" gives its first character, while the empty string has none, so that
    // store warns and leaves the b at index 1.
    main.op(OP_PUSH_INT, 20013).op(OP_LOAD_GLOBAL, (int32_t)s).op(OP_PUSH_INT, 4).op(OP_STORE_ELEMENT);
    main.op(OP_PUSH_CONST, (int32_t)image.string("xyz")).op(OP_LOAD_GLOBAL, (int32_t)s).op(OP_PUSH_0).op(OP_STORE_ELEMENT);
    main.op(OP_PUSH_CONST, (int32_t)image.string("")).op(OP_LOAD_GLOBAL, (int32_t)s).op(OP_PUSH_1).op(OP_STORE_ELEMENT);
    // a = [10, 20, 30]; delete a[1]; a[-1] = 7
    main.op(OP_PUSH_INT, 30).op(OP_PUSH_INT, 20).op(OP_PUSH_INT, 10).op(OP_PUSH_3);
    // Three arguments and their count make the 4 cells beneath the new array. 10 was pushed last,
    // so it is element 0.
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Array")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 4);
    main.op(OP_STORE_GLOBAL, (int32_t)a);
    main.op(OP_LOAD_GLOBAL, (int32_t)a).op(OP_PUSH_1).op(OP_DELETE_ELEMENT).op(OP_POP);
    // o = new Object; o["k"] = 5; o[3] = 6
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
    main.op(OP_STORE_GLOBAL, (int32_t)o);
    main.op(OP_PUSH_INT, 5).op(OP_LOAD_GLOBAL, (int32_t)o).op(OP_PUSH_CONST, (int32_t)image.string("k")).op(OP_STORE_ELEMENT);
    main.op(OP_LOAD_GLOBAL, (int32_t)o).op(OP_PUSH_CONST, (int32_t)image.string("k")).op(OP_LOAD_ELEMENT);
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 5);
    ScriptValue sv = vm_global(vm, "s");
    ASSERT_EQ(sv.u.s->length, 5u);
    EXPECT_EQ(sv.u.s->text[0], u'x');
    EXPECT_EQ(sv.u.s->text[1], u'b');
    EXPECT_EQ(sv.u.s->text[2], u' ');
    EXPECT_EQ(sv.u.s->text[4], 20013);
    ScriptValue av = vm_global(vm, "a");
    // Deleting an element closes the gap: [10, 20, 30] becomes [10, 30], so index 1 holds 30.
    EXPECT_EQ(av.u.a->length, 2u);
    EXPECT_EQ(array_lookup(vm, av, 1)->u.i, 30);
    std::vector<std::string> expected = {"Warning: can't store a non-charactor value to string"};
    EXPECT_EQ(trace, expected);
}

TEST_F(InterpTest, ArrayStoreAtMinusOneUsesTheUnsignedIndex) {
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Array")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
    // DUP keeps one array as the result, and SWAP turns array, 7 into 7, array, the order the
    // store takes.
    main.op(OP_DUP).op(OP_PUSH_INT, 7).op(OP_SWAP).op(OP_PUSH_INT, -1).op(OP_STORE_ELEMENT).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    // The key -1 is read as the unsigned 32-bit index 0xFFFFFFFF, and the length is that plus 1.
    // The sum no longer fits in 32 bits, so the length has to be wider than the index.
    EXPECT_EQ(vm->result.u.a->length, 0x100000000ull);
    EXPECT_EQ(array_lookup(vm, vm->result, 0xFFFFFFFFu)->u.i, 7);
}

TEST_F(InterpTest, ForInStepsOverStringsArraysAndObjects) {
    ImageBuilder image;
    uint32_t out = image.identifier("out");
    // out = sum of items of "ab" (97 + 98)
    CodeBuilder main;
    main.op(OP_PUSH_0).op(OP_STORE_GLOBAL, (int32_t)out);
    main.op(OP_PUSH_0).op(OP_STORE_GLOBAL, (int32_t)image.identifier("k"));
    main.label("loop");
    main.op(OP_PUSH_CONST, (int32_t)image.string("ab")).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("k"));
    // NEXT_KEY replaces the string and k with the item at k and a flag telling whether there was
    // one. The jump takes the flag, so one cell is left on both paths: ADD uses it in the loop,
    // POP drops it at done. With k = 0, 1 and 2 the loop adds 97, adds 98 and stops.
    main.op(OP_NEXT_KEY).jump(OP_JUMP_FALSE_BOOL, "done");
    main.op(OP_LOAD_GLOBAL, (int32_t)out).op(OP_ADD).op(OP_STORE_GLOBAL, (int32_t)out);
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("k")).op(OP_ADD_1).op(OP_STORE_GLOBAL, (int32_t)image.identifier("k"));
    main.jump(OP_JUMP, "loop");
    main.label("done").op(OP_POP).op(OP_LOAD_GLOBAL, (int32_t)out).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 97 + 98);
}

TEST_F(InterpTest, UndefinedScopedCallInWithKeepsTheStackBalanced) {
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
    main.op(OP_WITH_BEGIN);
    main.op(OP_PUSH_INT, 100000).op(OP_STORE_GLOBAL, (int32_t)image.identifier("i"));
    main.label("loop");
    // A round must end at the depth it began with: the count, the callee and the result come on,
    // then POP_UNDER 2 and POP take them off. If the undefined call left one cell too many, 100000
    // of them would pile up.
    main.op(OP_PUSH_0).op(OP_LOAD_SCOPED, (int32_t)image.identifier("nothing"));
    main.op(OP_CALL_SCOPED, (int32_t)image.identifier("nothing")).op(OP_POP_UNDER, 2).op(OP_POP);
    // DUP gives one copy of the counter to the store and one to the jump, which loops until the
    // counter reaches 0.
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("i")).op(OP_PUSH_1).op(OP_SUB).op(OP_DUP);
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("i")).jump(OP_JUMP_TRUE, "loop");
    main.op(OP_WITH_END, 1).op(OP_PUSH_INT, 9).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 9);
    // Two warnings a round, one from the load and one from the call.
    EXPECT_EQ(trace.size(), 200000u);
}

TEST_F(InterpTest, ScopedNamesSearchWithObjectsFromTheFirstEntered) {
    ImageBuilder image;
    uint32_t x = image.identifier("x");
    CodeBuilder main;
    for (int v : {1, 2}) {  // two objects with x = 1 and x = 2, entered in that order
        main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1);
        // Stores x and still keeps the object for WITH_BEGIN: SWAP gives v, object; DUP adds a
        // second object; ROTATE 3 makes it object, v, object; and the store takes the upper two.
        main.op(OP_PUSH_INT, v).op(OP_SWAP).op(OP_DUP).op(OP_ROTATE, 3).op(OP_STORE_MEMBER, (int32_t)x);
        main.op(OP_WITH_BEGIN);
    }
    main.op(OP_LOAD_SCOPED, (int32_t)x).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    // The object entered first wins, not the innermost one, so x is 1 and not 2.
    EXPECT_EQ(vm->result.u.i, 1);
}

TEST_F(InterpTest, SleepRaisesInsteadOfHanging) {
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_SLEEP).op(OP_HALT);
    EXPECT_EQ(run_main(image, main), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Unimplemented Zelph Script bytecode");
}

// The VM passes hook_data back as user, so it must point to an int that lives as long as the run.
// The 7 answered here stops the run and turns up in its message.
static int stop_hook(int reason, void* user) {
    *(int*)user = reason;
    return 7;
}

TEST_F(InterpTest, HookBreakStopsTheRun) {
    int reason = 0;
    vm->hook = stop_hook;
    vm->hook_data = &reason;
    vm->heap.threshold = 0;  // collect at the first check
    ImageBuilder image;
    CodeBuilder main;
    // This script would complete if left alone, so the 0 below comes from the hook.
    main.op(OP_PUSH_1).op(OP_TYPE_OF).op(OP_HALT);
    EXPECT_EQ(run_main(image, main), 0);
    EXPECT_EQ(reason, 2);
    EXPECT_STREQ(vm->message, "Runtime error: hook break 7");
}

// Stack effects, observed at run time: the depth after each opcode, as a
// host function sees it, against the table.
static void depth_probe(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*) {
    *result = value_int(vm->stack_base + vm->stack_cells - vm->sp);
}

// Each opcode runs in a script of its own on three cells, and the host function reports the depth
// right after it. Subtracting the depth of a run without the opcode cancels the three pushes and
// the cells of the reporting call. What remains is the opcode's effect: ADD takes two cells and
// leaves one, so -1.
TEST_F(InterpTest, StackEffectsMatchTheOpcodeTable) {
    define_host_function("depth", depth_probe);
    // An opcode listed here has to get by with three cells holding 1 and go on to the next
    // instruction. A warning does no harm, but an error would end the run before the depth is
    // taken.
    struct { int op; int32_t operand; } cases[] = {
        {OP_ADD, 0},   {OP_SUB, 0},     {OP_LT, 0},      {OP_EQ, 0},         {OP_STRICT_NE, 0}, {OP_NOT, 0},
        {OP_NEG, 0},   {OP_DUP, 0},     {OP_POP, 0},     {OP_SWAP, 0},       {OP_ROTATE, 3},   {OP_ROTATE, -3},
        {OP_POP_N, 2}, {OP_POP_UNDER, 2}, {OP_PUSH_NULL, 0}, {OP_PUSH_3, 0},  {OP_PUSH_INT, 9}, {OP_TYPE_OF, 0},
        {OP_LOAD_ELEMENT, 0}, {OP_STORE_ELEMENT, 0}, {OP_NEXT_KEY, 0}, {OP_USHR, 0}, {OP_MOD, 0}, {OP_NOP, 0},
        {OP_ADD_1, 0}, {OP_RESERVE_LOCALS, 2},
    };
    // op is a pointer so that null can ask for the run without an opcode.
    auto depth_after = [&](const int* op, int32_t operand) {
        ImageBuilder image;
        CodeBuilder main;
        main.op(OP_PUSH_1).op(OP_PUSH_1).op(OP_PUSH_1);
        if (op) main.op(*op, operand);
        main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("depth")).op(OP_CALL_VALUE).op(OP_HALT);
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which does not compile
        // in a lambda that returns a value.
        EXPECT_EQ(run_main(image, main), 1) << vm->message;
        return vm->result.u.i;
    };
    int64_t base = depth_after(nullptr, 0);
    for (const auto& c : cases)
        EXPECT_EQ(depth_after(&c.op, c.operand) - base, opcode_stack_effect(c.op, c.operand)) << opcode_name(c.op);
}

TEST_F(InterpTest, ConstructWithScriptFunctionUsesItsPropertyObject) {
    ImageBuilder image;
    uint32_t v = image.identifier("v"), point = image.identifier("Point");
    CodeBuilder ctor;  // this.v = 3
    // The undefined returned here does not replace the new object: it ends up in the cell that POP
    // drops in main.
    ctor.op(OP_PUSH_3).op(OP_LOAD_ARG, 0).op(OP_STORE_MEMBER, (int32_t)v).op(OP_PUSH_UNDEFINED).op(OP_RETURN_TOP);
    image.function("Point", ctor);
    CodeBuilder main;
    // Point.w = 4 (visible through every new Point)
    main.op(OP_PUSH_INT, 4).op(OP_LOAD_GLOBAL, (int32_t)point).op(OP_STORE_MEMBER, (int32_t)image.identifier("w"));
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)point).op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 1).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    ASSERT_EQ(vm->result.tag, TagObject);
    ScriptValue out;
    EXPECT_EQ(object_get_property(vm, vm->result.u.o, atom_intern(vm, "v"), &out), 1);
    EXPECT_EQ(out.u.i, 3);
    // The constructor never sets w on the object. The lookup finds it through the properties of
    // Point itself.
    EXPECT_EQ(object_get_property(vm, vm->result.u.o, atom_intern(vm, "w"), &out), 1);
    EXPECT_EQ(out.u.i, 4);
}

// Element reads: container kind against key kind.
TEST_F(InterpTest, ElementReadMatrix) {
    ImageBuilder image;
    uint32_t k = image.identifier("k");
    struct Key { const char* name; std::function<void(CodeBuilder&)> push; };
    // The order gives the columns of the expected table. The push functions run while main is
    // being assembled, so they can add constants to image; each use of 1.7 or "k" adds a record of
    // its own.
    std::vector<Key> keys = {
        {"int", [](CodeBuilder& c) { c.op(OP_PUSH_1); }},
        {"double", [&](CodeBuilder& c) { c.op(OP_PUSH_CONST, (int32_t)image.dbl(1.7)); }},
        {"string", [&](CodeBuilder& c) { c.op(OP_PUSH_CONST, (int32_t)image.string("k")); }},
        {"atom", [&](CodeBuilder& c) { c.op(OP_PUSH_CONST, (int32_t)k); }},
        {"null", [](CodeBuilder& c) { c.op(OP_PUSH_NULL); }},
    };
    // Containers: [5, 6] with a property k = 7; the string "xy"; an object
    // with k = 8 and second = 9 in its slots; the number 3.
    CodeBuilder main;
    // 6 is pushed before 5 so that 5 becomes element 0. POP_UNDER 3 then removes both arguments
    // and the count.
    main.op(OP_PUSH_INT, 6).op(OP_PUSH_INT, 5).op(OP_PUSH_2).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Array"));
    main.op(OP_CONSTRUCT).op(OP_POP).op(OP_POP_UNDER, 3).op(OP_STORE_GLOBAL, (int32_t)image.identifier("a"));
    main.op(OP_PUSH_INT, 7).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("a")).op(OP_STORE_MEMBER, (int32_t)k);
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CONSTRUCT).op(OP_POP);
    main.op(OP_POP_UNDER, 1).op(OP_STORE_GLOBAL, (int32_t)image.identifier("o"));
    main.op(OP_PUSH_INT, 8).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("o")).op(OP_STORE_MEMBER, (int32_t)k);
    // Stored after k, so it lies in slot 1, and the integer key 1 reads 9.
    main.op(OP_PUSH_INT, 9).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("o")).op(OP_STORE_MEMBER,
                                                                                 (int32_t)image.identifier("second"));
    // The order gives the rows of the expected table.
    std::vector<std::function<void(CodeBuilder&)>> containers = {
        [&](CodeBuilder& c) { c.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("a")); },
        [&](CodeBuilder& c) { c.op(OP_PUSH_CONST, (int32_t)image.string("xy")); },
        [&](CodeBuilder& c) { c.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("o")); },
        [](CodeBuilder& c) { c.op(OP_PUSH_3); },
    };
    // Results land in consecutive elements of r.
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Array")).op(OP_CONSTRUCT).op(OP_POP);
    main.op(OP_POP_UNDER, 1).op(OP_STORE_GLOBAL, (int32_t)image.identifier("r"));
    int slot = 0;
    for (auto& container : containers) {
        for (auto& key : keys) {
            container(main);
            key.push(main);
            // LOAD_ELEMENT leaves the value where STORE_ELEMENT wants it, beneath r and the slot
            // number. Slots run row by row, so container 2 with key 3 lands in 2 * 5 + 3 = 13.
            main.op(OP_LOAD_ELEMENT).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("r")).op(OP_PUSH_INT, slot++);
            main.op(OP_STORE_ELEMENT);
        }
    }
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("r")).op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    // On the array 1.7 is cut to 1 and reads 6 like the integer, while on the string and the
    // object a double finds nothing. The array's property k = 7 is not reached by an element read,
    // neither with the string nor with the atom.
    const char* expected[4][5] = {
        // int    double  string       atom   null
        {"6", "6", "undefined", "undefined", "undefined"},          // array (atoms and strings: not indexes)
        {"121", "undefined", "undefined", "undefined", "undefined"},  // string: code unit 'y'
        {"9", "undefined", "8", "8", "undefined"},  // object: slot 1, name index, atom
        {"undefined", "undefined", "undefined", "undefined", "undefined"},
    };
    for (int c = 0; c < 4; c++) {
        for (int key = 0; key < 5; key++) {
            ScriptValue* cell = array_lookup(vm, vm->result, (uint64_t)(c * 5 + key));
            ScriptValue text;
            // An element without a cell counts as undefined, so both ways of finding nothing give
            // the same text.
            value_to_string(vm, cell ? *cell : value_undefined(), &text);
            EXPECT_EQ(text_of(text), expected[c][key]) << "container " << c << " key " << keys[key].name;
        }
    }
}

static int fake_item(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue* args) {
    // 0 tells the VM that the name is not handled here; 1 means the result has been set.
    if (strcmp(atom_name(vm, atom), "Item") != 0) return 0;
    *result = value_int(proc_arg(args, 1).u.i * 2);
    return 1;
}
static int64_t g_struct_store = 0;
// One function serves both directions. A store packs index and value into one number, so 5 at
// index 3 gives 3005; a read answers index + 100.
static void fake_struct_element(ScriptVM*, HostObject*, int64_t index, int set, ScriptValue* value) {
    if (set) g_struct_store = index * 1000 + value->u.i;
    else *value = value_int(index + 100);
}

// Reading com[21] arrives as a call of the class method Item with the key as its argument, which
// gives 42. Elements of structs go through vm->struct_array_element instead, so structs[2] gives
// 102.
TEST_F(InterpTest, ActiveXItemsAndStructArrayElements) {
    int dummy = 0;
    ScriptValue com, structs;
    ClassDescriptor* com_class = class_define(vm);
    com_class->method = fake_item;
    class_bind_global(vm, com_class, "ActiveXObject");
    // The fakes never look at the host pointer, so the address of a local will do.
    class_bind(vm, &com, com_class, &dummy);
    ClassDescriptor* struct_class = class_define(vm);
    class_bind_global(vm, struct_class, "StructArray");
    class_bind(vm, &structs, struct_class, &dummy);
    vm->struct_array_element = fake_struct_element;
    vm_global(vm, "com") = com;
    vm_global(vm, "structs") = structs;
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_PUSH_INT, 5).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("structs")).op(OP_PUSH_3).op(OP_STORE_ELEMENT);
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("com")).op(OP_PUSH_INT, 21).op(OP_LOAD_ELEMENT);
    main.op(OP_LOAD_GLOBAL, (int32_t)image.identifier("structs")).op(OP_PUSH_2).op(OP_LOAD_ELEMENT).op(OP_ADD);
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 42 + 102);
    EXPECT_EQ(g_struct_store, 3005);
}

TEST_F(InterpTest, WideningInsideATryKeepsTheHandlerFrame) {
    ImageBuilder image;
    // The handler is set up before ENSURE_ARGS widens the arguments, so the frame changes while
    // the try is open. The throw must still land in this frame with its value on the stack: catch
    // gets 7 and returns 8.
    CodeBuilder f;  // try { ensure_args 40; throw 7 } catch (e) { return e + 1 }
    f.jump(OP_TRY_BEGIN, "catch").op(OP_PUSH_3).op(OP_ENSURE_ARGS, 40).op(OP_PUSH_INT, 7).op(OP_THROW_TOP);
    f.label("catch").op(OP_PUSH_1).op(OP_ADD).op(OP_RETURN_TOP);
    image.function("f", f);
    CodeBuilder main;
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("f")).op(OP_CALL_VALUE).op(OP_POP_UNDER, 2);
    main.op(OP_HALT);
    ASSERT_EQ(run_main(image, main), 1) << vm->message;
    EXPECT_EQ(vm->result.u.i, 8);
}
