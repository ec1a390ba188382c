// Engine streams over memory texts, memory buffers and files.
#include "engine/vm/engine_stream.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// ---- growable text buffers ----

static int text_buffer_reserve(TextBuffer* buffer, size_t needed, size_t new_capacity) {
    if (needed <= buffer->capacity) return 1;
    if (new_capacity < needed) return 0; // size arithmetic wrapped
    // Kept in a second pointer so a failed realloc leaves the old bytes in place and owned by the
    // buffer.
    char* grown = (char*)realloc(buffer->data, new_capacity);
    if (!grown) return 0;
    buffer->data = grown;
    buffer->capacity = new_capacity;
    return 1;
}

int text_buffer_append(TextBuffer* buffer, const void* bytes, size_t n) {
    size_t needed = buffer->length + n + 1;
    if (needed < n) return 0;
    // The rounding goes strictly above the need: 10 bytes give a capacity of 64, and 64 give 128.
    // If it wraps, the reserve call sees a capacity below the need and refuses.
    if (!text_buffer_reserve(buffer, needed, (needed / 64 + 1) * 64)) return 0;
    if (n) memcpy(buffer->data + buffer->length, bytes, n);
    buffer->length += n;
    buffer->data[buffer->length] = 0;
    return 1;
}

int text_buffer_append_char(TextBuffer* buffer, int byte) {
    if (!text_buffer_reserve(buffer, buffer->length + 2, buffer->capacity + 128)) return 0;
    buffer->data[buffer->length++] = (char)byte;
    buffer->data[buffer->length] = 0;
    return 1;
}

int text_buffer_append_str(TextBuffer* buffer, const char* text) {
    return text_buffer_append(buffer, text, strlen(text));
}

void text_buffer_free(TextBuffer* buffer) {
    free(buffer->data);
    *buffer = TextBuffer{};
}

// ---- the procedures of each kind ----

static int no_op(EngineStream*) { return 0; }
// Answers 0 even for zero bytes, so any write to a reading stream reports failure.
static int write_nothing(EngineStream*, const void*, size_t) { return 0; }
static int get_nothing(EngineStream*) { return 0; }

static int text_rewind(EngineStream* s) {
    s->position = 0;
    return 1;
}

static int text_get(EngineStream* s) {
    // For the text ab, size is 3: positions 0 and 1 are served, and at 2 the test 2 + 1 >= 3
    // answers 0 without moving on, so the byte after the text is never read.
    if (s->position + 1 >= s->size) return 0; // the NUL, and 0 for ever after
    return (unsigned char)s->text[s->position++];
}

static int memory_print(EngineStream* s, const void* bytes, size_t n) {
    if (!text_buffer_append(&s->memory, bytes, n)) return 0;
    s->position = s->memory.length;
    return 1;
}

// A written file whose last bytes could not be written failed as much as
// one that could not be closed.
static int file_close(EngineStream* s) {
    // The flush runs before fclose, while the file is still open, and its result is kept so that a
    // failed flush still closes the file.
    bool flushed = !s->file || s->kind != STREAM_WRITE_FILE || s->procs->flush(s);
    int failed = !s->file || fclose(s->file) != 0 || !flushed;
    s->file = nullptr;
    return failed;
}

static int file_read_rewind(EngineStream* s) {
    rewind(s->file);
    s->size = 0;
    s->position = 0;
    s->at_end = false;
    return 1;
}

static int file_get(EngineStream* s) {
    if (s->position >= s->size) {
        if (s->at_end) return 0;
        s->size = fread(s->file_buffer, 1, STREAM_FILE_BUFFER_SIZE, s->file);
        s->position = 0;
        // A short read marks the end, so a file of 5000 bytes fills the buffer with 4096, then
        // 904, and is not read again. A file of exactly 4096 needs one more read that returns
        // nothing.
        if (s->size < STREAM_FILE_BUFFER_SIZE) s->at_end = true; // end mark after the data
        if (s->size == 0) return 0;
    }
    return s->file_buffer[s->position++];
}

static int file_flush(EngineStream* s) {
    size_t buffered = s->size;
    // Emptied before the write, so bytes of a failed write are dropped and not written a second
    // time by a later flush.
    s->size = 0;
    if (buffered && fwrite(s->file_buffer, 1, buffered, s->file) != buffered) return 0;
    return 1;
}

// A write of half the buffer or more goes straight through after a flush;
// one that does not fit flushes first.
static int file_print(EngineStream* s, const void* bytes, size_t n) {
    s->position += n;
    if (n >= STREAM_FILE_BUFFER_SIZE / 2) {
        // Earlier small writes must go out first to keep the order of the bytes.
        if (!file_flush(s)) return 0;
        return fwrite(bytes, 1, n, s->file) == n;
    }
    // Here n is below 2048, so after a flush it always fits. With 4000 bytes buffered, 100 more
    // would make 4100, so the 4000 go out first.
    if (s->size + n > STREAM_FILE_BUFFER_SIZE && !file_flush(s)) return 0;
    memcpy(s->file_buffer + s->size, bytes, n);
    s->size += n;
    return 1;
}

// The 0 of no_op depends on its slot: as close it means nothing failed, as rewind or flush it
// means the kind does not support the call.
static const EngineStreamProcs text_procs = {no_op, text_rewind, text_get, write_nothing, no_op};
static const EngineStreamProcs memory_procs = {no_op, no_op, get_nothing, memory_print, no_op};
static const EngineStreamProcs read_file_procs = {file_close, file_read_rewind, file_get, write_nothing, no_op};
static const EngineStreamProcs write_file_procs = {file_close, no_op, get_nothing, file_print, file_flush};

// ---- opening and closing ----

static EngineStream* stream_new(int kind, const char* name, const EngineStreamProcs* procs) {
    EngineStream* s = (EngineStream*)calloc(1, sizeof(EngineStream));
    if (!s) return nullptr;
    s->kind = kind;
    s->procs = procs;
    s->name = strdup(name);
    if (!s->name) {
        free(s);
        return nullptr;
    }
    return s;
}

static void stream_free(EngineStream* s) {
    text_buffer_free(&s->memory);
    free(s->pushback);
    free(s->file_buffer);
    free(s->name);
    free(s);
}

static void append_message(char* message, size_t capacity, const char* a, const char* b) {
    if (!message || capacity == 0) return;
    // Room for the NUL is kept back. In a message of capacity 10 that already holds 8 characters,
    // one more character and the NUL fit and the rest is cut off.
    size_t used = strnlen(message, capacity - 1);
    snprintf(message + used, capacity - used, "%s%s\n", a, b);
}

static EngineStream* file_stream_open(const char* name, int kind, char* message, size_t capacity) {
    FILE* file = fopen(name, kind == STREAM_READ_FILE ? "rb" : "wb");
    if (!file) {
        if (kind == STREAM_READ_FILE) append_message(message, capacity, "can't open the script file: ", name);
        return nullptr;
    }
    EngineStream* s = stream_new(kind, name, kind == STREAM_READ_FILE ? &read_file_procs : &write_file_procs);
    unsigned char* buffer = (unsigned char*)malloc(STREAM_FILE_BUFFER_SIZE);
    if (!s || !buffer) {
        // The stream holds neither file nor buffer yet, so both are released here by hand and
        // stream_free does not touch them.
        fclose(file);
        free(buffer);
        if (s) stream_free(s);
        return nullptr;
    }
    s->file = file;
    s->file_buffer = buffer;
    return s;
}

EngineStream* engine_stream_open_text(const char* text, size_t length) {
    EngineStream* s = stream_new(STREAM_READ_TEXT, "string", &text_procs);
    if (!s) return nullptr;
    // The text is borrowed, not copied, and must outlive the stream.
    s->text = text;
    s->size = length + 1;
    return s;
}

EngineStream* engine_stream_open(const char* name_or_text, int kind, char* message, size_t message_capacity) {
    switch (kind) {
    case STREAM_READ_TEXT: return engine_stream_open_text(name_or_text, strlen(name_or_text));
    case STREAM_WRITE_MEMORY: return stream_new(kind, "string", &memory_procs);
    case STREAM_READ_FILE:
    case STREAM_WRITE_FILE: return file_stream_open(name_or_text, kind, message, message_capacity);
    default: return nullptr;
    }
}

int engine_stream_close(EngineStream* stream) {
    if (!stream) return 0;
    int failed = stream->procs->close(stream);
    stream_free(stream);
    return failed;
}

int engine_stream_rewind(EngineStream* stream) {
    if (!stream->procs->rewind(stream)) return 0;
    stream->pushback_count = 0;
    return 1;
}

int engine_stream_get(EngineStream* stream) {
    // Pushed-back bytes come before the source, newest first, even after the source has ended.
    if (stream->pushback_count) return stream->pushback[--stream->pushback_count];
    return stream->procs->get(stream);
}

int engine_stream_unget(EngineStream* stream, int byte) {
    if (stream->pushback_count == stream->pushback_capacity) {
        size_t capacity = stream->pushback_capacity + 32;
        unsigned char* grown = (unsigned char*)realloc(stream->pushback, capacity);
        if (!grown) return 0;
        stream->pushback = grown;
        stream->pushback_capacity = capacity;
    }
    stream->pushback[stream->pushback_count++] = (unsigned char)byte;
    return 1;
}

int engine_stream_flush(EngineStream* stream) { return stream->procs->flush(stream); }

int engine_stream_write(EngineStream* stream, const void* bytes, size_t n) {
    return stream->procs->print(stream, bytes, n);
}

static int put_big_endian(EngineStream* s, uint32_t value, int bytes) {
    unsigned char out[4];
    // For 0x1234 in 2 bytes the shifts are 8 and 0, giving 0x12 then 0x34; higher bits of the
    // value are dropped.
    for (int i = 0; i < bytes; i++) out[i] = (unsigned char)(value >> (8 * (bytes - 1 - i)));
    return engine_stream_write(s, out, bytes);
}

// Takes the list by pointer so that the arguments read here are also consumed for the caller's
// next letter.
static int print_one(EngineStream* s, int letter, va_list* args) {
    char text[400];
    switch (letter) {
    case 'a':
        snprintf(text, sizeof text, "%d", va_arg(*args, int32_t));
        return engine_stream_write(s, text, strlen(text));
    case 'b': {
        // Read in its own statement, as the order in which call arguments are evaluated is not
        // fixed and the size comes before the pointer.
        size_t n = va_arg(*args, size_t);
        return engine_stream_write(s, va_arg(*args, const void*), n);
    }
    case 'c': {
        unsigned char byte = (unsigned char)va_arg(*args, int);
        return engine_stream_write(s, &byte, 1);
    }
    case 'd': {
        double value = va_arg(*args, double);
        unsigned char out[8];
        uint64_t bits;
        memcpy(&bits, &value, 8);
        // Shifting makes the order independent of the host: 1.0 gives six zero bytes, then 0xF0
        // and 0x3F.
        for (int i = 0; i < 8; i++) out[i] = (unsigned char)(bits >> (8 * i));
        return engine_stream_write(s, out, 8);
    }
    case 'f':
        // The longest finite double prints 309 digits before the point, so with sign, point and
        // six decimals its 317 characters fit in text.
        snprintf(text, sizeof text, "%f", va_arg(*args, double));
        return engine_stream_write(s, text, strlen(text));
    case 'i': return put_big_endian(s, (uint32_t)va_arg(*args, int), 2);
    case 'l': return put_big_endian(s, va_arg(*args, uint32_t), 4);
    case 's': {
        const char* str = va_arg(*args, const char*);
        return engine_stream_write(s, str, strlen(str));
    }
    case 'x': {
        size_t n = va_arg(*args, size_t);
        const void* bytes = va_arg(*args, const void*);
        return put_big_endian(s, (uint32_t)n, 4) && engine_stream_write(s, bytes, n);
    }
    default: return 0;
    }
}

int engine_stream_print(EngineStream* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int ok = 1;
    for (const char* f = format; *f && ok; f++) {
        int letter = *f | 0x20; // upper and lower case alike
        ok = print_one(stream, letter, &args);
    }
    va_end(args);
    return ok;
}

const unsigned char* engine_stream_bytes(const EngineStream* stream) {
    // The address can change when a later write grows the buffer, and closing the stream frees it.
    return (const unsigned char*)stream->memory.data;
}

size_t engine_stream_length(const EngineStream* stream) { return stream->memory.length; }
