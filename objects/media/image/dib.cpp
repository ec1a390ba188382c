#include "objects/media/image/dib.h"

#include <cstdlib>

size_t DibRowSize(int64_t width, int bit_count, int planes)
{
    uint64_t bits = uint64_t(width < 0 ? -width : width) * uint64_t(bit_count) * uint64_t(planes);
    uint64_t size = (bits + 31) / 32 * 4;
    return size > SIZE_MAX ? 0 : size_t(size);
}

size_t DibPixelBytes(const DibHeader& header)
{
    uint64_t row = DibRowSize(header.biWidth, header.biBitCount, header.biPlanes ? header.biPlanes : 1);
    int64_t height = header.biHeight;
    uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (row && rows > UINT64_MAX / row) return 0;
    uint64_t total = row * rows;
    return total > SIZE_MAX ? 0 : size_t(total);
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

void* DibAllocHeader(uint32_t table_entries)
{
    return std::calloc(1, sizeof(DibHeader) + size_t(table_entries) * 4);
}
