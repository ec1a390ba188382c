/*
 * Moves two independent offsets over one byte vector. Read and Get take their count from
 * Available, which answers zero once ended_ is set, so reading stays stopped until a seek, Unget
 * or Putback clears the flag. Write does not clear it, so bytes appended after the end was hit
 * stay unread until one of those calls.
 */
#include "objects/desktop/streams/memory_stream.h"

#include <cstring>

void MemoryStream::SeekGet(int64_t position)
{
    if (position < 0) return;
    ended_ = false;
    get_ = position;
}

void MemoryStream::SeekPut(int64_t position)
{
    if (position < 0) return;
    ended_ = false;
    put_ = position;
}

size_t MemoryStream::Available() const
{
    if (!Readable() || ended_ || get_ >= (int64_t)bytes_.size()) return 0;
    return bytes_.size() - (size_t)get_;
}

size_t MemoryStream::Read(void* out, size_t n)
{
    size_t count = Available();
    if (count > n) count = n;
    if (count) std::memcpy(out, bytes_.data() + get_, count);
    get_ += (int64_t)count;
    if (count < n) ended_ = true;
    return count;
}

int MemoryStream::Get()
{
    uint8_t byte;
    return Read(&byte, 1) == 1 ? byte : -1;
}

int MemoryStream::Peek()
{
    if (Available() == 0) {
        ended_ = true;
        return -1;
    }
    return bytes_[(size_t)get_];
}

void MemoryStream::Unget()
{
    ended_ = false;
    if (get_ > 0) --get_;
}

bool MemoryStream::Putback(uint8_t byte)
{
    ended_ = false;
    // The byte to replace must exist: with 3 bytes held, a get position of 3 is accepted and 4 is
    // refused.
    if (get_ <= 0 || get_ > (int64_t)bytes_.size()) return false;
    uint8_t& before = bytes_[(size_t)get_ - 1];
    if (before != byte) {
        if (!Writable()) return false;
        before = byte;
    }
    --get_;
    return true;
}

bool MemoryStream::Write(const void* data, size_t n)
{
    // put_ is tested first because the subtraction is unsigned and would wrap if put_ lay beyond
    // kMaxSize.
    if (!Writable() || put_ > (int64_t)kMaxSize || n > kMaxSize - (size_t)put_) return false;
    size_t end = (size_t)put_ + n;
    if (end > bytes_.size()) bytes_.resize(end);  // a gap before put_ becomes zero bytes
    if (n) std::memcpy(bytes_.data() + put_, data, n);
    put_ = (int64_t)end;
    return true;
}

bool MemoryStream::ExtendTo(size_t length)
{
    if (length <= bytes_.size()) return true;
    if (!Writable() || length > kMaxSize) return false;
    bytes_.resize(length);
    put_ = (int64_t)length;
    return true;
}
