/*
 * Follows an image from bytes to a finished run. Loading gives a script or null, and module_run
 * then checks and decodes the contents, binds the functions and executes .main. A broken directory
 * is refused at load, while bad section contents show up at run time; a failed run has to leave
 * the stack pointer and the error chain as they were. One script may run more than once in the
 * same VM, so constants and anonymous functions are checked across runs as well.
 */
#include <cstdio>

#include "engine/vm/debug_info.h"
#include "engine/vm/decode.h"
#include "engine/vm/tests/failing_allocations.h"
#include "engine/vm/tests/script_fixture.h"

using ModuleTest = ScriptTest;

static ImageBuilder sample_image() {
    ImageBuilder image;
    CodeBuilder twice;  // twice(x) = x * 2
    // Three cells for this, the count and x, so x is slot 2.
    twice.op(OP_LOAD_ARG, 1).op(OP_ADD_2).op(OP_ENSURE_ARGS, 3).op(OP_LOAD_ARG, 2).op(OP_PUSH_2).op(OP_MUL);
    twice.op(OP_RETURN_TOP);
    image.function("twice", twice);
    CodeBuilder anon;
    anon.op(OP_PUSH_CONST, (int32_t)image.string("anonymous")).op(OP_RETURN_TOP);
    image.function("@F_0", anon);
    CodeBuilder main;
    // twice(21) leaves 42 on the stack while the second call stores its string in anonResult.
    // Adding 0.5 then gives 42.5, so one number shows that the calls, the double constant and the
    // stack balance all worked.
    main.op(OP_PUSH_INT, 21).op(OP_PUSH_1).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("twice"));
    main.op(OP_CALL_VALUE).op(OP_POP_UNDER, 3);
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("@F_0")).op(OP_CALL_VALUE).op(OP_POP_UNDER, 2);
    main.op(OP_STORE_GLOBAL, (int32_t)image.identifier("anonResult"));
    main.op(OP_PUSH_CONST, (int32_t)image.dbl(0.5)).op(OP_ADD).op(OP_HALT);
    image.function(".main", main);
    image.debug_file("sample.zss");
    // Line records count from the start of the code section, not of the function. function_start
    // throws for a name not added yet, so this has to follow function().
    image.debug_line(image.function_start(".main") + 2, 7);
    return image;
}

TEST_F(ModuleTest, HashLineNoiseAndDebugData) {
    ImageBuilder image = sample_image();
    for (const std::string& hash : {std::string(), std::string("#!/usr/bin/zelph run")}) {
        // The noise makes the type word of the code section 0x00123400, so the loader has to go by
        // the low byte alone.
        std::vector<uint8_t> bytes = image.build(hash, 0x1234);
        CompiledScript* script = module_load_memory(bytes.data(), bytes.size());
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->section_count, 4u);
        EXPECT_EQ(module_run(vm, script), 1) << vm->message;
        EXPECT_EQ(vm->result.u.d, 42.5);
        module_free(script);
    }
    // Both scripts are freed by now, so the function and its names must live on without them.
    ScriptValue twice = vm_global(vm, "twice");
    ASSERT_EQ(twice.tag, TagFunction);
    EXPECT_STREQ(twice.u.f->code->name, "twice");
    EXPECT_STREQ(twice.u.f->code->file_name, "sample.zss");
    // The "#" line runs up to a line feed. Without one the magic bytes belong to that line and no
    // image follows.
    std::vector<uint8_t> no_line_feed = {'#', 'x', 'Z', 'S', '1', 'b'};
    EXPECT_EQ(module_load_memory(no_line_feed.data(), no_line_feed.size()), nullptr);
}

// A temporary file holding the bytes, positioned at its start (null when
// none can be made).
static FILE* file_holding(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    if (!f) return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), f);
    // Writing left the position at the end, where a loader would find nothing to read.
    rewind(f);
    return f;
}

TEST_F(ModuleTest, FromFileAlike) {
    FILE* f = file_holding(sample_image().build("#zelph"));
    ASSERT_NE(f, nullptr);
    CompiledScript* script = module_load_file(f);
    // Closed before the run, so loading must already have read what the script needs.
    fclose(f);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(module_run(vm, script), 1);
    module_free(script);
}

// Running out of memory while loading is a failed load, from a file and
// from memory alike; nothing is thrown at the caller.
TEST_F(ModuleTest, ExhaustedMemoryIsAFailedLoad) {
    std::vector<uint8_t> bytes = sample_image().build("");
    FILE* f = file_holding(bytes);
    ASSERT_NE(f, nullptr);
    int thrown = 0;
    auto load = [&](auto&& loader) -> CompiledScript* {
        // Allocations fail while this object lives, so it stays inside the lambda. The bytes and
        // the file are made before it.
        FailingAllocations failing;
        try {
            return loader();
        } catch (...) {
            ++thrown;
            return nullptr;
        }
    };
    CompiledScript* from_file = load([&] { return module_load_file(f); });
    CompiledScript* from_memory = load([&] { return module_load_memory(bytes.data(), bytes.size()); });
    fclose(f);
    // The lambda answers null for a caught exception too, so the null results alone would not tell
    // a refused load from a throw.
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(from_file, nullptr);
    EXPECT_EQ(from_memory, nullptr);
}

TEST_F(ModuleTest, EmptyDebugSectionRunsWithoutLineTables) {
    ImageBuilder image;
    CodeBuilder main;
    main.op(OP_PUSH_3).op(OP_HALT);
    image.function(".main", main);
    CodeBuilder f;
    f.op(OP_PUSH_1).op(OP_RETURN_TOP);
    image.function("f", f);
    EXPECT_EQ(run(image), 1);
    FunctionCode* code = vm_global(vm, "f").u.f->code;
    EXPECT_EQ(code->file_name, nullptr);
    EXPECT_EQ(code->line_count, 0u);
}

TEST_F(ModuleTest, SecondRunReusesConstantsAndFirstRunsAnonymousFunctions) {
    std::vector<uint8_t> bytes = sample_image().build();
    CompiledScript* script = module_load_memory(bytes.data(), bytes.size());
    ASSERT_NE(script, nullptr);
    vm->anonymous_counter = 5;  // as if an earlier module had anonymous functions
    // The image calls its function @F_0, but it is bound under the VM's running counter: @F_5 now
    // and @F_6 on the second run. The code's own reference has to follow the new name.
    ASSERT_EQ(module_run(vm, script), 1);
    uint32_t pool = vm->constant_count;
    ASSERT_EQ(vm_global(vm, "@F_5").tag, TagFunction);
    ASSERT_EQ(module_run(vm, script), 1) << vm->message;
    EXPECT_EQ(vm->constant_count, pool);
    EXPECT_EQ(vm_global(vm, "@F_6").tag, TagFunction);  // rebound under a new name
    EXPECT_EQ(text_of(vm_global(vm, "anonResult")), "anonymous");
    module_free(script);
}

TEST_F(ModuleTest, ConstantBaseZeroIsStillLoaded) {
    // A context whose pool is empty gives the first module the base 0; its
    // second run must not append the constants again.
    ImageBuilder image;
    CodeBuilder main;
    // One integer and no identifiers, so a pool count of 1 after two runs proves that nothing was
    // added twice.
    main.op(OP_PUSH_CONST, (int32_t)image.integer(5)).op(OP_HALT);
    image.function(".main", main);
    std::vector<uint8_t> bytes = image.build();
    CompiledScript* script = module_load_memory(bytes.data(), bytes.size());
    ASSERT_EQ(vm->constant_count, 0u);
    ASSERT_EQ(module_run(vm, script), 1);
    EXPECT_EQ(script->constant_base, 0u);
    ASSERT_EQ(module_run(vm, script), 1);
    EXPECT_EQ(vm->constant_count, 1u);
    module_free(script);
}

TEST_F(ModuleTest, UnknownConstantKindFailsBeforeTouchingThePool) {
    ImageBuilder image;
    image.integer(1);
    // The valid integer comes first, so the kinds have to be checked before anything is appended,
    // or the pool would have grown by one.
    image.raw_constant({99});
    CodeBuilder main;
    main.op(OP_HALT);
    image.function(".main", main);
    uint32_t pool = vm->constant_count;
    EXPECT_EQ(run(image), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Unimplemented Zelph Script bytecode");
    EXPECT_EQ(vm->constant_count, pool);
    EXPECT_EQ(trace.back(), "Unimplemented Zelph Script bytecode");
}

// Code the decoder must refuse, each with a reason.
TEST_F(ModuleTest, DecoderRefusesUnsafeCode) {
    struct Case {
        const char* what;
        // Operands are big-endian, and jumps count from the end of the instruction. FF FF FF FD is
        // -3, so that jump goes to 5 - 3 = 2, inside its own operand, and 9 leads to 14. As signed
        // bytes, FF is slot -1 and 80 a rotation by -128.
        std::vector<uint8_t> code;
    } cases[] = {
        {"pop on an empty stack", {OP_POP}},
        {"binary operator with one cell", {OP_PUSH_1, OP_ADD}},
        {"local beyond the pushed cells", {OP_LOAD_LOCAL, 0, 3}},
        {"negative argument slot", {OP_LOAD_ARG, 0xFF}},
        {"jump into an operand", {OP_JUMP, 0xFF, 0xFF, 0xFF, 0xFD, OP_HALT}},
        {"jump past the end", {OP_JUMP, 0, 0, 0, 9}},
        {"truncated operand", {OP_PUSH_INT, 0, 0}},
        {"constant index out of range", {OP_PUSH_CONST, 0, 0, 0x10, 0, OP_HALT}},
        {"identifier operand of another kind", {OP_LOAD_GLOBAL, 0, 0, 0, 0, OP_HALT}},
        {"pop_under below the frame", {OP_PUSH_1, OP_POP_UNDER, 5}},
        {"rotate deeper than the stack", {OP_PUSH_1, OP_ROTATE, 0x80}},
    };
    for (const auto& c : cases) {
        ScriptValue* sp = vm->sp;
        // The host entry turns an error raised by the decoder into the answer 0. The 1 is reached
        // only if the decoder accepts the code.
        int ok = vm_host_entry(vm, true, true, [&] {
            // The module's constant 0 is an integer, not an identifier.
            vm_constant_append(vm, value_int(1));
            // The base is the index of the constant just appended, so operand 0 in the code means
            // that integer.
            vm_decode_code(vm, c.code.data(), c.code.size(), vm->constant_count - 1, nullptr, 0, 0);
            return 1;
        });
        EXPECT_EQ(ok, 0) << c.what;
        EXPECT_STREQ(vm->message, "Runtime error: Unimplemented Zelph Script bytecode") << c.what;
        EXPECT_EQ(vm->sp, sp);
    }
}

TEST_F(ModuleTest, CallCountBeyondTheFrameIsRefusedAtRunTime) {
    ImageBuilder image;
    CodeBuilder main;
    // The count is an ordinary stack value, so decoding cannot tell that 1000 arguments are
    // claimed and none are there. The call itself has to check.
    main.op(OP_PUSH_INT, 1000).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("Object")).op(OP_CALL_VALUE).op(OP_HALT);
    EXPECT_EQ(run_main(image, main), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Unimplemented Zelph Script bytecode");
}

TEST_F(ModuleTest, EveryTruncatedPrefixFailsCleanly) {
    std::vector<uint8_t> bytes = sample_image().build();
    for (size_t n = 0; n < bytes.size(); n++) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + (long)n);  // exact size for the sanitizers
        CompiledScript* script = module_load_memory(prefix.data(), prefix.size());
        EXPECT_EQ(script, nullptr) << n;
        module_free(script);
    }
}

TEST_F(ModuleTest, HugeSectionLengthsDoNotWrap) {
    std::vector<uint8_t> bytes = sample_image().build();
    // Without a "#" line, entry i starts at 4 + 12 * i and its offset word lies 4 bytes further:
    // 8, 20, 32 and 44.
    for (size_t field : {8u, 20u, 32u, 44u}) {  // each entry's length, then an offset
        // In 32 bits, 0xFFFFFFF0 plus a length of 0x20 would wrap to 0x10 and seem to fit, so the
        // bounds check must not wrap.
        for (uint32_t value : {0xFFFFFFFFu, 0xFFFFFFF0u}) {
            std::vector<uint8_t> bad = bytes;
            for (int i = 0; i < 4; i++) bad[field + i] = (uint8_t)(value >> (8 * i));
            EXPECT_EQ(module_load_memory(bad.data(), bad.size()), nullptr);
        }
    }
}

TEST_F(ModuleTest, CorruptSectionsFailAtRunWithoutBinding) {
    std::vector<uint8_t> good = sample_image().build();
    // Flip each byte of the sections in turn; every variant must load and
    // either run or fail cleanly.
    for (size_t i = 56; i < good.size(); i++) {
        std::vector<uint8_t> bad = good;
        // The 56 header bytes stay intact, so loading has to succeed. The run may answer either
        // way and its result is ignored; what counts is that it leaves the VM balanced for the
        // next variant.
        bad[i] ^= 0xA5;
        CompiledScript* script = module_load_memory(bad.data(), bad.size());
        ASSERT_NE(script, nullptr);
        ScriptValue* sp = vm->sp;
        module_run(vm, script);
        EXPECT_EQ(vm->sp, sp);
        EXPECT_EQ(vm->error_chain, nullptr);
        module_free(script);
    }
}

// A host function that records where the script called it from.
static std::string g_where;
static void where(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*) {
    // Preset to a number that no line record uses, so a line left unset shows up in the text.
    uint32_t line = 99;
    const char* file = vm_source_line(vm, &line);
    g_where = std::string(vm_function_name_at(vm, vm->resume_position)) + "@" + (file ? file : "none") + ":" +
              std::to_string(line);
    *result = value_undefined();
}

TEST_F(ModuleTest, FunctionNameAndLineOfTheResumePosition) {
    define_host_function("where", where);
    ImageBuilder image;
    CodeBuilder f;
    f.op(OP_NOP).op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("where")).op(OP_CALL_VALUE);
    f.op(OP_RETURN_TOP);
    image.function("f", f);
    CodeBuilder main;
    main.op(OP_PUSH_0).op(OP_LOAD_GLOBAL, (int32_t)image.identifier("f")).op(OP_CALL_VALUE).op(OP_HALT);
    image.function(".main", main);
    image.debug_file("w.zss");
    // f was added first, so offsets in the function and in the code section agree: the nop is byte
    // 0.
    image.debug_line(1, 12);  // the instruction after the nop starts line 12
    ASSERT_EQ(run(image), 1) << vm->message;
    EXPECT_EQ(g_where, "f@w.zss:12");
}

static std::vector<uint8_t> from_hex(const char* hex) {
    std::vector<uint8_t> out;
    // Spaces may stand between groups, but a group needs an even number of digits. A single digit
    // left at the end is dropped.
    for (const char* p = hex; p[0] && p[1];) {
        if (*p == ' ') {
            p++;
            continue;
        }
        out.push_back((uint8_t)std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

// Images spelled out byte by byte, independent of the test assembler.
TEST_F(ModuleTest, HexFixtures) {
    // An answer of -1 means that loading must give null; otherwise it is what module_run answers.
    // In the first image the code starts at 0x38 = 56 and takes 2 bytes, so the empty constants
    // and the function table both start at 0x3A. The table takes 14 bytes: a count of 4, the name
    // with its zero in 6 and an offset of 4.
    struct { const char* what; const char* hex; int answer; int64_t result; } cases[] = {
        {"push_3; halt",
         "5A533162 00000000 38000000 02000000 01000000 3A000000 00000000 02000000 3A000000 0E000000"
         " 03000000 48000000 00000000 FFFFFFFF 5A6A 00000001 2E6D61696E00 00000000",
         1, 3},
        {"random bits above the type byte, integer constant 0x0102030405060708",
         "5A533162 00A13400 38000000 06000000 01FF7F00 3E000000 09000000 02000100 47000000 0E000000"
         " 03000000 55000000 00000000 FFFFFFFF 6200000000 6A 03 0102030405060708"
         " 00000001 2E6D61696E00 00000000",
         1, 0x0102030405060708},
        {"directory past the end", "5A533162 00000000 38000000", -1, 0},
        {"wrong magic", "5A533161 FFFFFFFF", -1, 0},
        {"section past the end", "5A533162 00000000 14000000 05000000 FFFFFFFF 5A6A", -1, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = from_hex(c.hex);
        CompiledScript* script = module_load_memory(bytes.data(), bytes.size());
        if (c.answer < 0) {
            EXPECT_EQ(script, nullptr) << c.what;
            module_free(script);
            continue;
        }
        ASSERT_NE(script, nullptr) << c.what;
        EXPECT_EQ(module_run(vm, script), c.answer) << c.what << ": " << vm->message;
        EXPECT_EQ(vm->result.u.i, c.result) << c.what;
        module_free(script);
    }
}
