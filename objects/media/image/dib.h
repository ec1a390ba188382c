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

// Pixel blocks a file, a filter or a scan asks for beyond this size count as
// failed allocations, so a few corrupt bytes or a large zoom factor cannot
// claim the whole address space.
constexpr uint64_t kMaxPictureBytes = uint64_t(256) << 20;

// Bytes of one pixel row: ((width x bit count x planes + 31) / 32) x 4,
// exact in 64 bits (the fields are 32- and 16-bit, so it cannot wrap).
uint64_t DibRowBytes(int64_t width, int bit_count, int planes = 1);
// The same as a size of memory; 0 when the row does not fit in a size_t.
size_t DibRowSize(int64_t width, int bit_count, int planes = 1);
// Row size x |height|; 0 when that does not fit in memory at all.
size_t DibPixelBytes(const DibHeader& header);

// A zeroed pixel block of |rows| rows of `width` pixels and its row size in
// *row_size; null when the block would pass kMaxPictureBytes or memory runs
// out. Every new picture's pixels come from here: the sizes are checked in
// 64 bits, so a 32-bit size_t never wraps into a small block.
void* DibAllocRows(int64_t width, int64_t rows, int bit_count, size_t* row_size);

// Colour-table entries of a picture in memory: 2, 16 or 256 for 1, 4 or 8
// bits, 3 masks for 16 or 32 bits with bitfields, else 0 (the colour-used
// count is not consulted: every picture carries its full table).
uint32_t DibColorCount(const DibHeader& header);

// Colour-table entries that follow a header in a file or a packed DIB, where
// the colour-used count says how many there are: biClrUsed when set, else
// the bit count's full table; after a 40-byte bitfield header the three
// masks come first.
uint64_t DibStoredColorCount(const DibHeader& header);

// The 40-byte header written in front of a picture's full table (BMP files,
// packed DIBs): the colour-used count is 0, as the full table is there.
DibHeader DibHeaderForFullTable(const void* header);

// Table entries a bit count always has room for: 2, 16 or 256 for 1, 4, 8.
uint32_t DibPaletteSize(int bit_count);

// A zeroed header block with room for the given table entries, or null.
void* DibAllocHeader(uint32_t table_entries);
