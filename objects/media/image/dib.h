// The packed device-independent bitmap every picture is held in: a header
// block (the 40-byte info header and its colour table) and a pixel block of
// rows padded to 4 bytes, the bottom row first for a positive height. Both
// blocks live on the C run-time heap (malloc and free).
#pragma once

#include <cstddef>
#include <cstdint>

// The layout of the system's BITMAPINFOHEADER.
struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(DibHeader) == 40, "the info header is 40 bytes");

constexpr uint32_t kDibRgb = 0;
constexpr uint32_t kDibBitfields = 3;

inline DibHeader* DibInfo(void* header) { return static_cast<DibHeader*>(header); }
inline const DibHeader* DibInfo(const void* header) { return static_cast<const DibHeader*>(header); }

// The colour table right after the 40-byte header: B, G, R, 0 per entry.
inline uint8_t* DibColorTable(void* header) { return static_cast<uint8_t*>(header) + sizeof(DibHeader); }
inline const uint8_t* DibColorTable(const void* header)
{
    return static_cast<const uint8_t*>(header) + sizeof(DibHeader);
}

// Bytes of one pixel row: ((width x bit count x planes + 31) / 32) x 4.
size_t DibRowSize(int64_t width, int bit_count, int planes = 1);
// Row size x |height|; 0 when that does not fit in memory at all.
size_t DibPixelBytes(const DibHeader& header);

// Colour-table entries of a header: 2, 16 or 256 for 1, 4 or 8 bits, 3 masks
// for 16 or 32 bits with bitfields, else 0 (the colour-used count is not consulted).
uint32_t DibColorCount(const DibHeader& header);

// Table entries a bit count always has room for: 2, 16 or 256 for 1, 4, 8.
uint32_t DibPaletteSize(int bit_count);

// A zeroed header block with room for the given table entries, or null.
void* DibAllocHeader(uint32_t table_entries);
