// The members that StringStream and FileStream share: the first nineteen
// member names of both classes, and the readers and writers that work alike
// on either stream.
#pragma once

#include <cstddef>

#include "engine/vm/value.h"

enum StreamMember {
    STREAM_GET, STREAM_GET_SHORT, STREAM_GET_LONG, STREAM_GET_FLOAT, STREAM_GET_DOUBLE, STREAM_READ,
    STREAM_READ_LINE, STREAM_PUT, STREAM_PUT_SHORT, STREAM_PUT_FLOAT, STREAM_WRITE, STREAM_WRITE_LINE,
    STREAM_UNGET, STREAM_FLUSH, STREAM_CLOSE, STREAM_READ_STRING, STREAM_READ_UNICODE_STRING,
    STREAM_WRITE_STRING, STREAM_WRITE_UNICODE_STRING,
    STREAM_SHARED_COUNT
};

#define STREAM_SHARED_MEMBER_NAMES                                                                             \
    "get", "getShort", "getLong", "getFloat", "getDouble", "read", "readLine", "put", "putShort", "putFloat",  \
        "write", "writeLine", "unget", "flush", "close", "readString", "readUnicodeString", "writeString",    \
        "writeUnicodeString"

// The byte access the shared members need.
class StreamPort {
public:
    virtual ~StreamPort() = default;
    // Reads up to n bytes, answering how many.
    virtual size_t ReadBytes(void* out, size_t n) = 0;
    // Writes n bytes; false when the stream takes none.
    virtual bool WriteBytes(const void* data, size_t n) = 0;
    // Whether write takes a StringStream argument's content (else skips it).
    virtual bool WritesStringStreams() const { return false; }
};

// Serves one of the members both classes serve alike and answers true; false
// for the members each class serves itself (readLine, put, unget, flush,
// close).
bool stream_shared_member(ScriptVM* vm, StreamPort& port, int member, ScriptValue* args, ScriptValue* result);

// The number of an integer, a double truncated toward zero, else 0: how
// position properties read the values stored into them.
int64_t stream_position_value(const ScriptValue& value);

// The first code unit of a non-empty string, or -1.
int stream_first_unit(const ScriptValue& value);
