/*
 * Converts between a picture's separate header and pixel blocks and the single packed block.
 * Reading puts a BMP file header in front of the bytes and leaves the parsing to ReadBmpData.
 * Writing takes two calls: PictureToPackedSize tells the caller how much to allocate, then
 * PictureToPacked fills that buffer without checking its length.
 */
#include "objects/media/image/packed_dib.h"

#include <cstring>
#include <vector>

#include "objects/media/image/bmp_codec.h"

namespace {

constexpr size_t kFileHeaderSize = 14;

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

size_t PackedDibSize(const DibHeader& header)
{
    uint64_t pixels = DibPixelBytes(header);
    // No pixel bytes for a header with width, height and bit count all nonzero means the size
    // could not be expressed, so it is reported as 0, not as a block without pixels.
    if (!pixels && header.biWidth && header.biHeight && header.biBitCount) return 0;
    uint64_t total = uint64_t(header.biSize) + 4 * DibStoredColorCount(header) + pixels;
    return total > SIZE_MAX ? 0 : size_t(total);
}

bool DibFromPackedBytes(const uint8_t* data, size_t size, void** header, void** bits)
{
    *header = *bits = nullptr;
    if (!data || size < sizeof(DibHeader)) return false;
    DibHeader info;
    std::memcpy(&info, data, sizeof info);
    if (info.biSize < sizeof(DibHeader) || info.biSize > size) return false;

    // The image as a BMP file: the 14-byte file header, then the block. A
    // block shorter than its header says (run-length data, a truncated
    // clipboard item) is taken as far as it goes; the reader checks the rest.
    size_t image = PackedDibSize(info);
    if (!image || image > size) image = size;
    std::vector<uint8_t> file(kFileHeaderSize + image);
    // Pixels follow the file header, the info header and the stored colours: 14 + 40 + 0 = 54 for
    // a 24-bit picture with a 40-byte header and no table.
    uint64_t offset = kFileHeaderSize + uint64_t(info.biSize) + 4 * DibStoredColorCount(info);
    put16(&file[0], 0x4D42);
    put32(&file[2], uint32_t(file.size()));
    put32(&file[6], 0);
    put32(&file[10], offset > UINT32_MAX ? 0 : uint32_t(offset));
    std::memcpy(&file[kFileHeaderSize], data, image);
    return ReadBmpData(file.data(), file.size(), header, bits) != 0;
}

size_t PictureToPackedSize(const void* header)
{
    const DibHeader* info = DibInfo(header);
    return sizeof(DibHeader) + 4 * size_t(DibColorCount(*info)) + DibPixelBytes(*info);
}

void PictureToPacked(const void* header, const void* bits, uint8_t* out)
{
    const DibHeader info = DibHeaderForFullTable(header);
    size_t table = 4 * size_t(DibColorCount(info));
    std::memcpy(out, &info, sizeof info);
    std::memcpy(out + sizeof info, DibColorTable(header), table);
    std::memcpy(out + sizeof info + table, bits, DibPixelBytes(info));
}
