// The portable rules of the Socket class: byte order, the global constants,
// and how bytes move between StringStreams and one system send or receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "objects/desktop/streams/memory_stream.h"

// The integer globals the class defines.
struct SocketConstant {
    const char* name;
    int64_t value;
};
extern const SocketConstant kSocketConstants[8];

// The byte order of the low 32 (16) bits swapped between host (little-
// endian) and network order; both directions are the same swap.
inline uint32_t socket_swap_long(int64_t value)
{
    uint32_t v = (uint32_t)value;
    return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
}
inline uint16_t socket_swap_short(int64_t value)
{
    uint16_t v = (uint16_t)value;
    return (uint16_t)(v >> 8 | v << 8);
}

// One system call: the byte count it moved, or -1 when it failed.
typedef std::function<int(const uint8_t* bytes, int count)> SocketSendCall;
typedef std::function<int(uint8_t* buffer, int size)> SocketReceiveCall;

// Sends up to size bytes from the stream's get position with one call; the
// get position ends after exactly the bytes that went out. Answers the
// call's count, or 0 when nothing was there to send (a get position outside
// the stream, nothing left, a size below 1) and no call was made.
int SendFromStream(MemoryStream* stream, int64_t size, const SocketSendCall& send);

// Receives up to size bytes (size above 0) with one call and writes what
// came at the stream's put position. Answers the call's count as it came
// (0 after an orderly close, -1 on failure).
int ReceiveIntoStream(MemoryStream* stream, int64_t size, const SocketReceiveCall& receive);

// The most one receive asks for: a receive may always bring fewer bytes
// than asked, and no datagram is larger.
enum : int { kSocketReceiveLimit = 1 << 20 };
