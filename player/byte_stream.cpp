/*
 * Builds and splits little-endian integers byte by byte, so neither the host's byte order nor
 * alignment matters. ByteReader compares the size wanted with Remaining() before touching memory,
 * and ByteWriter appends the same layout to a growing vector.
 */
#include "byte_stream.h"

#include <cstring>

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t LoadU32(const uint8_t* p)
{
    // Widened before shifting: a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ByteReader::ReadBytes(void* out, size_t n)
{
    if (n > Remaining()) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::Skip(size_t n)
{
    if (n > Remaining()) return false;
    pos_ += n;
    return true;
}

bool ByteReader::ReadU8(uint8_t& out) { return ReadBytes(&out, 1); }

bool ByteReader::ReadU16(uint16_t& out)
{
    if (Remaining() < 2) return false;
    out = LoadU16(data_ + pos_);
    pos_ += 2;
    return true;
}

bool ByteReader::ReadU32(uint32_t& out)
{
    if (Remaining() < 4) return false;
    out = LoadU32(data_ + pos_);
    pos_ += 4;
    return true;
}

bool ByteReader::ReadCountedString(std::u16string& text, bool* is_null)
{
    size_t start = pos_;
    uint32_t count;
    if (!ReadU32(count)) return false;
    // Dividing avoids overflow in count * 2: with 10 bytes left, 5 units fit and 6 fail.
    if (count > Remaining() / 2) {
        pos_ = start;
        return false;
    }
    if (is_null) *is_null = count == 0;
    std::u16string units;
    units.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        units.push_back(static_cast<char16_t>(LoadU16(data_ + pos_)));
        pos_ += 2;
    }
    // pos_ has already passed all counted units, so cutting the text does not disturb the next
    // field.
    size_t nul = units.find(u'\0');
    if (nul != std::u16string::npos) units.resize(nul);
    text = std::move(units);
    return true;
}

void ByteWriter::PutBytes(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::PutU16(uint16_t v)
{
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::PutU32(uint32_t v)
{
    uint8_t b[4];
    StoreU32(b, v);
    PutBytes(b, 4);
}

void ByteWriter::PutCountedString(const std::u16string& text)
{
    // "ab" is stored as count 3, then a, b and NUL: 10 bytes in all.
    PutU32(static_cast<uint32_t>(text.size() + 1));
    for (char16_t c : text) PutU16(static_cast<uint16_t>(c));
    PutU16(0);
}
