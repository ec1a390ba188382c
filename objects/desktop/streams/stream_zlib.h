// zlib over whole byte sequences: one zlib stream (RFC 1950) in and out, and
// the CRC-32 checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Deflates the bytes at the level (0-9, or -1 for zlib's default); false on
// any zlib error (a level out of range among them).
bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>* out);

// Inflates one complete zlib stream; bytes after its end are ignored. False
// when the data is not a complete, valid zlib stream or the output would
// grow beyond max_size bytes.
bool ZlibUncompress(const uint8_t* data, size_t size, size_t max_size, std::vector<uint8_t>* out);

// zlib's crc32 with the initial value 0.
uint32_t Crc32Of(const uint8_t* data, size_t size);
