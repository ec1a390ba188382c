/*
 * Moves whole files between disk and memory, ends failed loads, and turns one row of a stored
 * picture into B, G, R bytes. The file helpers report trouble through their result and close the
 * file on both outcomes. The row reader uses the header block for layout and colours, and hands
 * 16- and 32-bit rows to ConvertBitfieldRow.
 */
#include "objects/media/image/codec_io.h"

#include <cstdio>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t n;
    bool ok = true;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    } catch (...) {
        // Running out of memory while growing the vector is caught here, so the file is still
        // closed.
        ok = false;
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart. An empty file
    // succeeds with no bytes.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const void* const* parts, const size_t* sizes, size_t count)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) ok = std::fwrite(parts[i], 1, sizes[i], file) == sizes[i];
    // fclose comes first so that it runs even after a failed write; it also flushes, so a late
    // disk error shows up here.
    return std::fclose(file) == 0 && ok;
}

int FailLoad(void** header, void** bits)
{
    // free accepts null, so this works when only one block was made.
    std::free(*header);
    std::free(*bits);
    *header = nullptr;
    *bits = nullptr;
    return 0;
}

#include <cstring>

#include "objects/media/image/bmp_codec.h"
#include "objects/media/image/dib.h"

bool PictureRowToBgr(const void* header, const void* bits, int y, uint8_t* out)
{
    const DibHeader& info = *DibInfo(header);
    int width = info.biWidth < 0 ? 0 : info.biWidth;
    int bit_count = info.biBitCount;
    // y is not checked against the height, and out needs room for 3 x width bytes.
    const uint8_t* row = static_cast<const uint8_t*>(bits) + size_t(y) * DibRowSize(width, bit_count);
    const uint8_t* table = DibColorTable(header);
    switch (bit_count) {
    case 1:
    case 4:
    case 8:
        for (int x = 0; x < width; ++x) {
            // Leftmost pixels sit in the highest bits: at 1 bit, x = 10 is bit 5 of byte 1.
            int index = bit_count == 8 ? row[x]
                        : bit_count == 4 ? (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4)
                                         : (row[x / 8] >> (7 - x % 8)) & 1;
            std::memcpy(out + 3 * x, table + 4 * index, 3);
        }
        return true;
    case 24: std::memcpy(out, row, size_t(width) * 3); return true;
    case 16:
    case 32: {
        bool bitfields = info.biCompression == kDibBitfields;
        uint32_t red = bitfields ? le32(table) : bit_count == 16 ? 0x7C00 : 0xFF0000;
        uint32_t green = bitfields ? le32(table + 4) : bit_count == 16 ? 0x03E0 : 0x00FF00;
        uint32_t blue = bitfields ? le32(table + 8) : bit_count == 16 ? 0x001F : 0x0000FF;
        ConvertBitfieldRow(row, out, red, green, blue, width, bit_count);
        return true;
    }
    default: return false;
    }
}
