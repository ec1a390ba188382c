// Engine streams: one small byte-stream interface over a text in memory, a
// growable memory buffer, a file being read and a file being written. The
// compiler reads its source through it and the image writer writes through
// it. Also the growable text buffer that memory streams and other text
// builders use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A growable byte buffer that keeps a NUL after its last byte.
struct TextBuffer {
    char* data;
    size_t length;   // bytes in use, not counting the trailing NUL
    size_t capacity; // bytes allocated
};

// Appends n bytes; the capacity grows to the next multiple of 64 above the
// need. Answers 0 (buffer unchanged) when memory runs out.
int text_buffer_append(TextBuffer* buffer, const void* bytes, size_t n);
// Appends one byte; the capacity grows in steps of 128.
int text_buffer_append_char(TextBuffer* buffer, int byte);
// Appends a NUL-terminated string without its NUL.
int text_buffer_append_str(TextBuffer* buffer, const char* text);
void text_buffer_free(TextBuffer* buffer);

enum EngineStreamKind {
    STREAM_READ_TEXT = 0, // reads a text in memory; its NUL is the last byte
    STREAM_WRITE_MEMORY = 1,
    STREAM_READ_FILE = 2,
    STREAM_WRITE_FILE = 3,
};

enum { STREAM_FILE_BUFFER_SIZE = 4096 };

struct EngineStream;

// The six procedures of a kind.
struct EngineStreamProcs {
    int (*close)(EngineStream*);
    int (*rewind)(EngineStream*);
    int (*get)(EngineStream*);
    int (*print)(EngineStream*, const void* bytes, size_t n); // raw output
    int (*flush)(EngineStream*);
};

struct EngineStream {
    int kind;
    const char* text;  // STREAM_READ_TEXT: the text
    TextBuffer memory; // STREAM_WRITE_MEMORY: the bytes written
    FILE* file;        // file kinds
    size_t size;       // text: length + 1 (its NUL); read file: bytes in the buffer
    size_t position;   // reading: next byte; writing: bytes written so far
    unsigned char* pushback;
    size_t pushback_count;
    size_t pushback_capacity;
    char* name;  // "string" for memory streams, else the file name
    int line;    // the lexer's line counter, from 0
    bool at_end; // read file: the end mark has been reached
    const EngineStreamProcs* procs;
    unsigned char* file_buffer; // file kinds: STREAM_FILE_BUFFER_SIZE bytes
};

// Opens a stream. kind 0: text is the NUL-terminated source; kind 1: name is
// ignored; kind 2: opens the file for binary reading, and on failure appends
// "can't open the script file: NAME\n" to message (of the given capacity,
// never beyond it; message may be null); kind 3: creates the file for binary
// writing. Null on failure or for any other kind.
EngineStream* engine_stream_open(const char* name_or_text, int kind, char* message = nullptr,
                                 size_t message_capacity = 0);
// A reading stream over length bytes of text followed by an implied NUL
// (the bytes need not be NUL-terminated).
EngineStream* engine_stream_open_text(const char* text, size_t length);

// Closes and frees the stream. Answers 1 when a file could not be closed
// or a written file's buffered bytes could not be written.
int engine_stream_close(EngineStream* stream);
// Reading kinds: back to the first byte, push-back emptied; answers 1.
int engine_stream_rewind(EngineStream* stream);
// The next byte (0..255); 0 at the end, for ever.
int engine_stream_get(EngineStream* stream);
// Pushes a byte back (last in, first out); answers 0 when memory runs out.
int engine_stream_unget(EngineStream* stream, int byte);
// Writes values by format letters (upper or lower case alike):
//   a int32 -> decimal text      b size_t, ptr -> the bytes
//   c int -> one byte            d double -> 8 bytes little-endian
//   f double -> "%f" text        i int -> 16 bits big-endian
//   l uint32 -> 32 bits big-endian   s char* -> text without its NUL
//   x size_t, ptr -> length as 32 bits big-endian, then the bytes
// Answers 1, or 0 when the output cannot grow or an unknown letter is met.
int engine_stream_print(EngineStream* stream, const char* format, ...);
// Writing bytes as they are (the "b" letter without the varargs).
int engine_stream_write(EngineStream* stream, const void* bytes, size_t n);
// File writing: writes the buffered bytes; answers 1. Other kinds 0.
int engine_stream_flush(EngineStream* stream);

// Memory streams: the bytes written so far (NUL-terminated) and their count.
const unsigned char* engine_stream_bytes(const EngineStream* stream);
size_t engine_stream_length(const EngineStream* stream);
