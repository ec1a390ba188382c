// The in-memory byte stream behind every StringStream: one growable byte
// sequence with a separate get (read) and put (write) position.
//
// Reading past the end sets the end-of-file state; it stays set, and blocks
// further reads, until a position is set again. Positions may lie beyond the
// end: a read there finds nothing, and a write there first fills the gap with
// zero bytes. No stream grows beyond kMaxSize bytes; a write that would make
// it larger writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryStream {
public:
    enum Mode { kIn = 1, kOut = 2, kInOut = 3 };
    static constexpr size_t kMaxSize = 0x7FFFFFFF;

    // Mode: kIn allows reads, kOut writes, kInOut both.
    explicit MemoryStream(int mode = kInOut) : mode_(mode & kInOut) {}
    // A stream holding the bytes, as if they had been written: reading
    // starts at the first, writing goes on after the last.
    MemoryStream(std::vector<uint8_t> bytes, int mode = kInOut)
        : bytes_(std::move(bytes)), put_((int64_t)bytes_.size()), mode_(mode & kInOut) {}

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Length() const { return bytes_.size(); }
    int64_t GetPosition() const { return get_; }
    int64_t PutPosition() const { return put_; }
    bool AtEnd() const { return ended_; }

    // Both clear the end-of-file state; negative positions are ignored.
    void SeekGet(int64_t position);
    void SeekPut(int64_t position);

    // Reads up to n bytes and answers how many; fewer than n sets the
    // end-of-file state.
    size_t Read(void* out, size_t n);
    // The next byte, or -1 at the end (which sets the end-of-file state).
    int Get();
    // The next byte without consuming it, or -1 as for Get.
    int Peek();
    // Steps the get position back one byte.
    void Unget();
    // Puts a byte back in front of the get position (it replaces the byte
    // there when the stream is writable); false at the start.
    bool Putback(uint8_t byte);

    // Writes at the put position; false (nothing written) when the stream
    // is not writable or would grow beyond kMaxSize.
    bool Write(const void* data, size_t n);
    // Appends zero bytes up to the given length and leaves the put position
    // behind them; a length not beyond the current one changes nothing.
    bool ExtendTo(size_t length);

private:
    bool Readable() const { return (mode_ & kIn) != 0; }
    bool Writable() const { return (mode_ & kOut) != 0; }
    size_t Available() const;

    std::vector<uint8_t> bytes_;
    int64_t get_ = 0;
    int64_t put_ = 0;
    bool ended_ = false;
    int mode_;
};
