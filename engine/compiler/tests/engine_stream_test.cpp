/*
 * Exercises the engine's byte streams in their text, file and memory forms, mostly by writing or
 * opening a stream and comparing what comes back. Reads return one byte at a time and give 0 at
 * the end, so loops that stop at 0 work here because the test data holds no zero bytes. File tests
 * close the writer before they reopen the path for reading, since bytes may still sit in the
 * stream's buffer until then.
 */
#include "engine/vm/engine_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Reads exactly count values without stopping at a zero, so a test can also look at what a stream
// delivers after its end.
static std::vector<int> read_all(EngineStream* s, int count) {
    std::vector<int> bytes;
    for (int i = 0; i < count; i++) bytes.push_back(engine_stream_get(s));
    return bytes;
}

static std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(EngineStream, TextStreamDeliversItsNulThenZeroForEver) {
    EngineStream* s = engine_stream_open("ab", STREAM_READ_TEXT);
    EXPECT_EQ(read_all(s, 5), (std::vector<int>{'a', 'b', 0, 0, 0}));
    EXPECT_EQ(engine_stream_rewind(s), 1);
    EXPECT_EQ(engine_stream_get(s), 'a');
    EXPECT_STREQ(s->name, "string");
    engine_stream_close(s);
}

TEST(EngineStream, PushBackIsLastInFirstOut) {
    EngineStream* s = engine_stream_open("z", STREAM_READ_TEXT);
    engine_stream_unget(s, 'x');
    engine_stream_unget(s, 'y');
    EXPECT_EQ(read_all(s, 3), (std::vector<int>{'y', 'x', 'z'}));
    // The value read back is the last one pushed, which shows that growing the push-back store
    // keeps its order.
    for (int i = 0; i < 100; i++) engine_stream_unget(s, i); // grows past 32
    EXPECT_EQ(engine_stream_get(s), 99);
    engine_stream_close(s);
}

TEST(EngineStream, PrintFormatLetters) {
    struct Case {
        const char* what;
        std::string expected;
        int (*print)(EngineStream*);
    };
    // Each case wraps its call in a captureless lambda, because the argument types differ from
    // letter to letter and cannot be held in one table column. The size_t casts matter: variadic
    // arguments are not converted, so a plain int would be read with the wrong width. Integers
    // come out big-endian, 258 as 01 02, while a double comes out low byte first. Expected texts
    // with zero bytes carry an explicit length.
    const Case cases[] = {
        {"l 1", std::string("\0\0\0\1", 4), [](EngineStream* s) { return engine_stream_print(s, "l", 1u); }},
        {"i 258", "\x01\x02", [](EngineStream* s) { return engine_stream_print(s, "I", 258); }},
        {"d 1.0", std::string("\0\0\0\0\0\0\xF0\x3F", 8),
         [](EngineStream* s) { return engine_stream_print(s, "d", 1.0); }},
        {"a -12", "-12", [](EngineStream* s) { return engine_stream_print(s, "a", -12); }},
        {"f 1.5", "1.500000", [](EngineStream* s) { return engine_stream_print(s, "f", 1.5); }},
        {"s c", "hiZ", [](EngineStream* s) { return engine_stream_print(s, "sc", "hi", 'Z'); }},
        {"b", "xy", [](EngineStream* s) { return engine_stream_print(s, "b", (size_t)2, "xyz"); }},
        {"x", std::string("\0\0\0\3abc", 7),
         [](EngineStream* s) { return engine_stream_print(s, "x", (size_t)3, "abc"); }},
    };
    for (const Case& c : cases) {
        EngineStream* s = engine_stream_open(nullptr, STREAM_WRITE_MEMORY);
        EXPECT_EQ(c.print(s), 1) << c.what;
        EXPECT_EQ(std::string((const char*)engine_stream_bytes(s), engine_stream_length(s)), c.expected) << c.what;
        EXPECT_EQ(s->position, c.expected.size()) << c.what;
        // The terminator sits just past the reported length and is not counted in it.
        EXPECT_EQ(engine_stream_bytes(s)[engine_stream_length(s)], 0) << "stays NUL-terminated";
        engine_stream_close(s);
    }
}

TEST(EngineStream, LargeFileWriteFlushesBufferedBytesFirst) {
    std::string path = temp_path("stream_write.bin");
    EngineStream* s = engine_stream_open(path.c_str(), STREAM_WRITE_FILE);
    ASSERT_TRUE(s);
    std::string small(100, 'a'), large(3000, 'b');
    engine_stream_write(s, small.data(), small.size());
    // Nothing has reached the file yet; the 100 bytes wait in the stream's buffer.
    EXPECT_EQ(s->size, 100u);
    engine_stream_write(s, large.data(), large.size());
    EXPECT_EQ(s->size, 0u) << "written straight through";
    EXPECT_EQ(engine_stream_close(s), 0);

    s = engine_stream_open(path.c_str(), STREAM_READ_FILE);
    ASSERT_TRUE(s);
    std::string back;
    for (int c; (c = engine_stream_get(s)) != 0;) back += (char)c;
    // Had the large block been written ahead of the buffered bytes, the file would begin with 'b'.
    EXPECT_EQ(back, small + large);
    EXPECT_EQ(engine_stream_get(s), 0);
    EXPECT_EQ(engine_stream_rewind(s), 1);
    EXPECT_EQ(engine_stream_get(s), 'a');
    engine_stream_close(s);
    remove(path.c_str());
}

// The bytes still buffered at the close are part of the file: when they
// cannot be written the close fails, even though the file itself closes.
TEST(EngineStream, CloseFailsWhenTheLastBytesCannotBeWritten) {
    EngineStream* s = engine_stream_open("/dev/full", STREAM_WRITE_FILE);
    if (!s) GTEST_SKIP() << "no /dev/full here";
    // With stdio's own buffer in place, the write could appear to succeed and the refusal would
    // surface only in fclose. setvbuf has to be called before any other operation on the file.
    setvbuf(s->file, nullptr, _IONBF, 0);  // the system refuses each write at once
    std::string bytes(100, 'a');
    EXPECT_EQ(engine_stream_write(s, bytes.data(), bytes.size()), 1) << "buffered";
    // A close returns 0 on success, as in the test above, and 1 when the final flush fails.
    EXPECT_EQ(engine_stream_close(s), 1);
}

TEST(EngineStream, ReadingAFileLongerThanTheBuffer) {
    std::string path = temp_path("stream_long.bin");
    FILE* f = fopen(path.c_str(), "wb");
    // An exact multiple of the buffer size makes the end of the file coincide with the end of a
    // full buffer, so the reader must refill and then notice that nothing is left.
    std::string text(STREAM_FILE_BUFFER_SIZE * 2, 'q');
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    EngineStream* s = engine_stream_open(path.c_str(), STREAM_READ_FILE);
    size_t n = 0;
    while (engine_stream_get(s)) n++;
    EXPECT_EQ(n, text.size());
    engine_stream_close(s);
    remove(path.c_str());
}

TEST(EngineStream, MissingFileAppendsTheMessageWithinItsCapacity) {
    char message[64] = "before|";
    EXPECT_EQ(engine_stream_open("/no/such/dir/x.zss", STREAM_READ_FILE, message, sizeof message), nullptr);
    EXPECT_STREQ(message, "before|can't open the script file: /no/such/dir/x.zss\n");
    char tiny[16] = "";
    EXPECT_EQ(engine_stream_open("/no/such/dir/a-very-long-name.zss", STREAM_READ_FILE, tiny, sizeof tiny), nullptr);
    // The capacity includes the terminating NUL, so 16 bytes leave room for 15 characters of the
    // message.
    EXPECT_EQ(std::string(tiny), "can't open the ");
    EXPECT_EQ(engine_stream_open("x", 7), nullptr);
}
