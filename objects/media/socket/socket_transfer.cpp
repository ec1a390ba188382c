/*
 * Moves bytes between a stream and a socket through a temporary buffer, with the system call
 * passed in as a function. Sending takes bytes at the get position and receiving adds them at the
 * put position. Neither repeats its call, so moving more is up to the caller.
 */
#include "objects/media/socket/socket_transfer.h"

#include <vector>

// The event values are single bits that add up to a mask: $FD_READ with $FD_CLOSE is 33.
const SocketConstant kSocketConstants[8] = {
    {"$FD_READ", 1},    {"$FD_WRITE", 2},    {"$FD_OOB", 4},      {"$FD_ACCEPT", 8},
    {"$FD_CONNECT", 16}, {"$FD_CLOSE", 32}, {"$SOCK_STREAM", 1}, {"$SOCK_DGRAM", 2},
};

int SendFromStream(MemoryStream* stream, int64_t size, const SocketSendCall& send)
{
    int64_t position = stream->GetPosition();
    int64_t length = (int64_t)stream->Length();
    if (position < 0 || position >= length || size < 1) return 0;
    int64_t wanted = length - position < size ? length - position : size;
    std::vector<uint8_t> bytes((size_t)wanted);
    stream->SeekGet(position);  // a stale end-of-file state must not block the read
    size_t read = stream->Read(bytes.data(), bytes.size());
    if (read == 0) return 0;  // a stream that cannot be read
    int sent = send(bytes.data(), (int)read);
    // Back to the first byte that did not go out.
    int64_t unsent = sent >= 0 ? (int64_t)read - sent : (int64_t)read;
    // With ten bytes read from position 100 and six sent, it returns to 104; after a failure, to
    // 100.
    stream->SeekGet(stream->GetPosition() - unsent);
    return sent;
}

int ReceiveIntoStream(MemoryStream* stream, int64_t size, const SocketReceiveCall& receive)
{
    if (size < 1) return 0;
    int64_t limit = kSocketReceiveLimit;
    std::vector<uint8_t> buffer((size_t)(size < limit ? size : limit));
    int count = receive(buffer.data(), (int)buffer.size());
    if (count > 0) stream->Write(buffer.data(), (size_t)count);
    return count;
}
