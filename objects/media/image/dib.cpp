/*
 * Does the size arithmetic and allocation for picture blocks. Row bytes are computed in 64 bits by
 * DibRowBytes, and the other size functions build on it, testing limits before narrowing to
 * size_t. The table functions separate what a picture holds in memory from what a stored header
 * announces.
 */
#include "objects/media/image/dib.h"

#include <cstdlib>
#include <cstring>

uint64_t DibRowBytes(int64_t width, int bit_count, int planes)
{
    uint64_t bits = uint64_t(width < 0 ? -width : width) * uint64_t(bit_count) * uint64_t(planes);
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, so 151 / 32 = 4 units, or
    // 16 bytes.
    return (bits + 31) / 32 * 4;
}

size_t DibRowSize(int64_t width, int bit_count, int planes)
{
    uint64_t size = DibRowBytes(width, bit_count, planes);
    return size > SIZE_MAX ? 0 : size_t(size);
}

size_t DibPixelBytes(const DibHeader& header)
{
    // A plane count of 0 is treated as 1.
    uint64_t row = DibRowBytes(header.biWidth, header.biBitCount, header.biPlanes ? header.biPlanes : 1);
    int64_t height = header.biHeight;
    uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (row && rows > UINT64_MAX / row) return 0;
    uint64_t total = row * rows;
    return total > SIZE_MAX ? 0 : size_t(total);
}

void* DibAllocRows(int64_t width, int64_t rows, int bit_count, size_t* row_size)
{
    uint64_t row = DibRowBytes(width, bit_count);
    uint64_t count = uint64_t(rows < 0 ? -rows : rows);
    // The division tests the limit without forming a product that could wrap. On refusal *row_size
    // is left untouched.
    if (row > kMaxPictureBytes || (row && count > kMaxPictureBytes / row)) return nullptr;
    *row_size = size_t(row);
    // One byte more, so an empty picture still has a block of its own.
    return std::calloc(size_t(row * count) + 1, 1);
}

uint32_t DibPaletteSize(int bit_count)
{
    switch (bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint32_t DibColorCount(const DibHeader& header)
{
    if ((header.biBitCount == 16 || header.biBitCount == 32) && header.biCompression == kDibBitfields) return 3;
    return DibPaletteSize(header.biBitCount);
}

uint64_t DibStoredColorCount(const DibHeader& header)
{
    bool masks = header.biSize == sizeof(DibHeader) && (header.biBitCount == 16 || header.biBitCount == 32) &&
                 header.biCompression == kDibBitfields;
    uint32_t table = header.biClrUsed ? header.biClrUsed : DibPaletteSize(header.biBitCount);
    // A 40-byte 16-bit bitfield header with biClrUsed 10 gives 3 + 10 = 13; the 64-bit sum cannot
    // wrap.
    return (masks ? 3 : 0) + uint64_t(table);
}

DibHeader DibHeaderForFullTable(const void* header)
{
    DibHeader out;
    std::memcpy(&out, header, sizeof out);
    out.biSize = sizeof(DibHeader);
    out.biClrUsed = 0;
    return out;
}

void* DibAllocHeader(uint32_t table_entries)
{
    // biSize and the other fields start at zero, so the caller must fill them in.
    return std::calloc(1, sizeof(DibHeader) + size_t(table_entries) * 4);
}
