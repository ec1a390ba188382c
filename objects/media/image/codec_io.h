// Small helpers the codecs share: whole-file reads, little-endian fields
// and the end of a failed load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Creates the file and writes the parts in order; false on any failure.
bool WriteWholeFile(const std::string& path, const void* const* parts, const size_t* sizes, size_t count);

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Frees the two blocks of a failed load and clears the outputs; answers 0.
int FailLoad(void** header, void** bits);

// Row y (in memory) of a picture as B, G, R bytes for width pixels: palette
// pictures through their table, 16- and 32-bit ones through their masks
// (5-5-5 and 8-8-8 without bitfields). False for other bit counts.
bool PictureRowToBgr(const void* header, const void* bits, int y, uint8_t* out);
