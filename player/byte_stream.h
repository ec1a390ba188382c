// Little-endian byte streams over memory: the one reader and writer that every
// stored format of the player goes through. The reader never reads past its
// end: a read that does not fit fails, moves nothing and leaves the output as
// it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader {
public:
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Current() const { return data_ + pos_; }

    bool ReadBytes(void* out, size_t n);
    bool Skip(size_t n);
    bool ReadU8(uint8_t& out);
    bool ReadU16(uint16_t& out);
    bool ReadU32(uint32_t& out);

    // A counted string: a 32-bit count of UTF-16 units including the NUL,
    // then the units. The text ends at the first NUL unit. A count of 0 is
    // the stored form of "no text" and sets is_null. The count is checked
    // against the bytes left before anything is allocated.
    bool ReadCountedString(std::u16string& text, bool* is_null = nullptr);

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

    void PutBytes(const void* data, size_t n);
    void PutU8(uint8_t v) { bytes_.push_back(v); }
    void PutU16(uint16_t v);
    void PutU32(uint32_t v);
    void PutCountedString(const std::u16string& text);  // count = units + 1
    void PutNullString() { PutU32(0); }

private:
    std::vector<uint8_t> bytes_;
};

uint16_t LoadU16(const uint8_t* p);
uint32_t LoadU32(const uint8_t* p);
void StoreU32(uint8_t* p, uint32_t v);
