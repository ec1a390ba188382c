// StringStream values for every host class: byte buffers cross between host
// classes (COM byte arrays, native buffers, structure images, socket data)
// as StringStreams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/value.h"
#include "objects/desktop/streams/memory_stream.h"

// Registers the class (global "StringStream") and the integer globals
// $STREAM_IN, $STREAM_OUT and $STREAM_EOF.
void StringStream_Register(ScriptVM* vm);

// The stream's length; the positions stay as they are.
size_t GetStreamLength(const MemoryStream* stream);

// result := a new StringStream (reading and writing) holding a copy of the
// bytes; null when the class is not registered.
void StreamFromBytes(ScriptVM* vm, ScriptValue* result, const void* bytes, size_t count);

// Copies up to count bytes from the start of the StringStream into buffer
// and answers how many it copied (0 for a value that is no open
// StringStream). The stream's positions and state stay as they are.
size_t StreamCopyBytes(ScriptVM* vm, const ScriptValue& value, void* buffer, size_t count);

// result := a new StringStream value over the stream, which it takes over;
// null (and the stream destroyed) when stream is null or the class is not
// registered.
void WrapStream(MemoryStream* stream, ScriptVM* vm, ScriptValue* result);

// The stream of an open StringStream value, or null.
MemoryStream* StringStream_StreamOf(ScriptVM* vm, const ScriptValue& value);
