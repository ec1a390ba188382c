/*
 * Compiles small scripts through the compiler's public entry points and checks the image bytes,
 * the diagnostics, and the listing and output files. Most tests go through a Host, which owns the
 * buffers the compiler writes to and hands the image back as a byte string. The tests then pick
 * fields out of that string by offset: four magic bytes come first, then 12-byte directory entries
 * of type word, offset and length, little-endian, so entry n starts at 4 + 12 * n. State left in a
 * Host carries over to its next compile, and several tests depend on that.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/compiler.h"
#include "engine/vm/opcodes.h"
#include "engine/vm/vm.h"

namespace {

// The host member stores the addresses of message, long_diagnostics and seed, so a copied Host
// would still point into the original. The compiler may leave a heap block in long_diagnostics,
// which the destructor releases with free.
struct Host {
    char message[1024] = "";
    char* long_diagnostics = nullptr;
    uint32_t seed = 1;
    CompilerHost host{message, sizeof message, &long_diagnostics, &seed, false, false};
    ~Host() { free(long_diagnostics); }

    // Returns a copy of the image, so the stream can be closed here. A failed compile gives an
    // empty string; pass ok to learn of the failure directly.
    std::string compile(const std::string& source, uint32_t flags = 0, bool* ok = nullptr) {
        EngineStream* image = compile_source_text(&host, source.c_str(), flags, nullptr, nullptr);
        if (ok) *ok = image != nullptr;
        std::string bytes =
            image ? std::string((const char*)engine_stream_bytes(image), engine_stream_length(image)) : "";
        engine_stream_close(image);
        return bytes;
    }
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Compiler, GoldenImageWithAFixedSeed) {
    Host h;
    bool ok;
    std::string image = h.compile("a = 'hi';", 0, &ok);
    ASSERT_TRUE(ok) << h.message;
    // The offsets chain together: the code starts at 4 + 4 * 12 + 4 = 56, and its 11 bytes put the
    // constants at 67; their 12 bytes put the functions at 79, and those 14 put the empty debug
    // section at 93. Directory numbers are little-endian, while instruction operands and the
    // function table are big-endian.
    const unsigned char expected[] = {
        'Z',  'S',  '1',  'b',                                             // magic
        0x00, 0x29, 0x00, 0x00, 56,  0,   0,   0,   11,  0,  0,   0,       // code
        0x01, 0x23, 0x48, 0x00, 67,  0,   0,   0,   12,  0,  0,   0,       // constants
        0x02, 0xBE, 0x18, 0x00, 79,  0,   0,   0,   14,  0,  0,   0,       // functions
        0x03, 0x84, 0x67, 0x00, 93,  0,   0,   0,   0,   0,  0,   0,       // debug lines
        0xFF, 0xFF, 0xFF, 0xFF,                                            // end of directory
        98,   0,    0,    0,    0,   104, 87,  0,   0,   0,  1,            // push_const 0; dup; store_global 1
        4,    0,    0,    0,    4,   'h', 0,   'i', 0,   10, 'a', 0,       // "hi", a
        0,    0,    0,    1,    '.', 'm', 'a', 'i', 'n', 0,  0,   0, 0, 0, // .main at 0
    };
    EXPECT_EQ(image, std::string((const char*)expected, sizeof expected));
    EXPECT_STREQ(h.message, "") << "a clean compile empties the message buffer";
    // Bits 23 to 31 of every type word stay zero.
    for (int entry = 0; entry < 4; entry++) EXPECT_EQ((unsigned char)image[4 + 12 * entry + 3], 0);
}

TEST(Compiler, ConstantsAreSharedByKeyAndKind) {
    Host h;
    std::string twice = h.compile("x = 'same'; y = 'same'; z = 1; w = '1';");
    // The text is stored as two bytes per character, so the search needs an explicit length of 8
    // to get past the zero bytes. The first and the last match coincide when the string is stored
    // once.
    EXPECT_EQ(twice.find("s\0a\0m\0e\0", 0, 8), twice.rfind("s\0a\0m\0e\0", std::string::npos, 8)) << "one record";
    std::string doubles = h.compile("x = 0.0; y = 1e-40; z = 0.0;");
    // Bytes 24 and 25 are the low half of the length in directory entry 1, which starts at 16. The
    // two 0.0 share one 9-byte record and 1e-40 keeps its own, so rounding it to zero would
    // shorten the section.
    size_t constants = (unsigned char)doubles[24] | (unsigned char)doubles[25] << 8;
    EXPECT_EQ(constants, 2 * 9 + 3 * 3u) << "two doubles and three identifiers";
}

TEST(Compiler, DiagnosticsGoToTheMessageBuffer) {
    Host h;
    bool ok = true;
    h.compile("a = ;", 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(h.message, "error: line 0: syntax error: invalid expression\r\n");

    // Warnings do not stop the image from being made. The exact match below also shows that the
    // error of the previous compile has been cleared from the buffer.
    h.compile("a = 1\nb = 2\n", COMPILE_WARN_MISSING_SEMICOLON, &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(h.message, "warning: line 0: missing ;\r\nwarning: line 1: missing ;\r\n");
}

TEST(Compiler, LongDiagnosticsLeaveTheMessageBufferAsItWas) {
    Host h;
    strcpy(h.message, "before");
    std::string source;
    for (int i = 0; i < 60; i++) source += "'\\q'\n";
    bool ok;
    h.compile(source, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(h.message, "before");
    ASSERT_NE(h.long_diagnostics, nullptr);
    EXPECT_EQ(std::string(h.long_diagnostics).substr(0, 42), "warning: line 0: unknown escape sequence '");
    h.compile("1;");
    EXPECT_EQ(h.long_diagnostics, nullptr) << "freed by the next compile";
}

TEST(Compiler, MissingSourceFile) {
    Host h;
    // A source file that cannot be opened appends to the buffer, unlike compile diagnostics, which
    // replace its contents. The marker text shows the difference.
    strcpy(h.message, "x|");
    EXPECT_EQ(compile_source_file(&h.host, "/no/such/file.zss", 0, nullptr, nullptr), nullptr);
    EXPECT_STREQ(h.message, "x|can't open the script file: /no/such/file.zss\n");
}

TEST(Compiler, FilesListingOutputAndDebugLines) {
    Host h;
    std::string dir = ::testing::TempDir();
    std::string source_path = dir + "compiler_source.zss", listing = dir + "compiler.lst",
                output = dir + "compiler.zsc";
    { std::ofstream(source_path, std::ios::binary) << "x = 1;\ny = 2;\n"; }
    EngineStream* image = compile_source_file(
        &h.host, source_path.c_str(), COMPILE_DEBUG_INFO | COMPILE_REWIND_FOR_LISTING, listing.c_str(), output.c_str());
    ASSERT_NE(image, nullptr) << h.message;
    std::string bytes((const char*)engine_stream_bytes(image), engine_stream_length(image));
    engine_stream_close(image);
    EXPECT_EQ(read_file(output), bytes);
    // Only the last statement has a dup before its store: its value stays on the stack as the
    // script's result.
    EXPECT_EQ(read_file(listing), "; -*- asm -*-\r\n"
                                  "; 0: x = 1;\r\nfunction .main\r\n\tpush_1\r\n\tstore_global x\r\n"
                                  "; 1: y = 2;\r\n\tpush_2\r\n\tdup\r\n\tstore_global y\r\n");
    // the debug section: the file name, then {offset after the instruction, line}
    size_t debug_offset = (unsigned char)bytes[44] | (unsigned char)bytes[45] << 8;
    // The debug section is the last one, so the rest of the image belongs to it. Its offset comes
    // from directory entry 3, which starts at byte 40.
    std::string debug = bytes.substr(debug_offset);
    std::string name_record = std::string("\x01\0\0\0", 4) + (char)source_path.size() + source_path;
    EXPECT_EQ(debug.substr(0, name_record.size()), name_record);
    std::string lines = debug.substr(name_record.size());
    EXPECT_EQ(lines, std::string("\x02\0\0\0\x01\0\0\0\0"
                                 "\x02\0\0\0\x07\0\0\0\x01",
                                 18));
    remove(source_path.c_str());
    remove(listing.c_str());
    remove(output.c_str());
}

// A listing or compiled file that cannot be written ends the compile with
// an error: no image, and the diagnostics name the file.
TEST(Compiler, UnwritableListingOrOutputFailsTheCompile) {
    // The folder does not exist, so opening the file for writing fails. This string has to outlive
    // the cases, which keep pointers into it.
    const std::string missing = ::testing::TempDir() + "no_such_folder/file";
    const struct {
        const char* listing;
        const char* output;
        std::string diagnostics;
    } cases[] = {
        {missing.c_str(), nullptr, "error: line 1: can't write the listing file " + missing + "\r\n"},
        {nullptr, missing.c_str(), "error: line 1: can't write the compiled file " + missing + "\r\n"},
    };
    for (const auto& c : cases) {
        Host h;
        EXPECT_EQ(compile_source_text(&h.host, "x = 1;\ny = 2;\n", 0, c.listing, c.output), nullptr);
        EXPECT_EQ(h.message, c.diagnostics);
    }
}

TEST(Compiler, SameSeedSameBytes) {
    Host a, b;
    const char* source = "function f(x) { return x * 2; } var s = 0; for (var i = 0; i < 3; i++) s += f(i); s;";
    EXPECT_EQ(a.compile(source), b.compile(source));
    b.seed = 2;
    // The first eight bytes are the magic and the type word of the code entry, so a difference
    // here means that the seed reaches the type words.
    EXPECT_NE(a.compile(source).substr(0, 8), b.compile(source).substr(0, 8));
}

TEST(Compiler, OnAnInterpreterContext) {
    ScriptVM* vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
    ASSERT_NE(vm, nullptr);
    // The context takes the place of a CompilerHost, and its own message buffer receives the
    // diagnostics.
    EXPECT_EQ(compile_source_text(vm, "a = ;", 0, nullptr, nullptr), nullptr);
    EXPECT_STREQ(vm->message, "error: line 0: syntax error: invalid expression\r\n");
    EngineStream* image = compile_source_text(vm, "a = 1;", 0, nullptr, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(vm->message, "");
    engine_stream_close(image);
    vm_destroy(vm);
}

// Every jump of the written code lands on an instruction of the same image,
// and the function table's offsets start instructions.
TEST(Compiler, WrittenJumpsLandOnInstructions) {
    Host h;
    bool ok;
    std::string image =
        h.compile("function f(n) { var s = 0; for (var i = 0; i < n; i++) { if (i % 2) continue; s += i; }"
                  " try { g(); } catch (e if e) { s++; } finally { s--; } switch (s) { case 1: break; default: s = 0; }"
                  " return s; } x = f(10);",
                  0, &ok);
    ASSERT_TRUE(ok);
    // Each byte goes through unsigned char first: where char is signed, a byte of 0x80 or more
    // would otherwise spread its sign over the higher bits.
    auto le32 = [&](size_t at) {
        return (uint32_t)(unsigned char)image[at] | (uint32_t)(unsigned char)image[at + 1] << 8 |
               (uint32_t)(unsigned char)image[at + 2] << 16 | (uint32_t)(unsigned char)image[at + 3] << 24;
    };
    const unsigned char* code = (const unsigned char*)image.data() + le32(8);
    size_t length = le32(12);
    // One extra slot stands for the end of the code, which is a legal jump target although no
    // instruction starts there.
    std::vector<bool> starts(length + 1, false);
    std::vector<std::pair<size_t, int32_t>> jumps;
    for (size_t p = 0; p < length;) {
        ASSERT_TRUE(opcode_is_valid(code[p])) << p;
        starts[p] = true;
        const OpcodeInfo& info = opcode_info(code[p]);
        size_t size = 1 + operand_size(info.operand);
        // This must come before the operand is read, or a truncated last instruction would be read
        // past the end of the code.
        ASSERT_LE(p + size, length);
        // Jump distances count from the end of the jump instruction, so that position is kept with
        // the operand. A five-byte jump at 10 with operand -15 goes to 0.
        if (info.operand == OPND_JUMP) jumps.push_back({p + size, opcode_read_operand(code + p, info.operand)});
        p += size;
    }
    starts[length] = true;
    EXPECT_FALSE(jumps.empty());
    for (auto& jump : jumps) {
        // The sum is signed and 64 bits wide, so a jump to before the code shows up as negative
        // instead of wrapping to a huge offset.
        int64_t target = (int64_t)jump.first + jump.second;
        ASSERT_GE(target, 0);
        ASSERT_LE(target, (int64_t)length);
        EXPECT_TRUE(starts[(size_t)target]) << "jump to " << target;
    }
    const unsigned char* table = (const unsigned char*)image.data() + le32(32);
    // The table's own numbers are big-endian, unlike the directory just read. The two entries are
    // f and .main.
    uint32_t count = (uint32_t)table[0] << 24 | table[1] << 16 | table[2] << 8 | table[3];
    EXPECT_EQ(count, 2u);
    const unsigned char* entry = table + 4;
    for (uint32_t i = 0; i < count; i++) {
        // An entry is a NUL-terminated name followed by a four-byte start offset, so its size
        // depends on the name.
        entry += strlen((const char*)entry) + 1;
        uint32_t start = (uint32_t)entry[0] << 24 | entry[1] << 16 | entry[2] << 8 | entry[3];
        EXPECT_TRUE(start < length && starts[start]);
        entry += 4;
    }
}
