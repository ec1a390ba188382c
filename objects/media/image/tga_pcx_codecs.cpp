/*
 * Decodes TGA and PCX files from memory into a picture of two blocks: a DIB header with its colour
 * table, and rows stored bottom first with colour pixels as B, G, R. Each Load reads the file
 * whole and hands the bytes to its decoder, which checks the header fields, allocates both blocks,
 * fills the table and then unpacks the rows. The caller owns the blocks after a 1; failures past
 * the allocation go through FailLoad, so a 0 leaves both pointers null. Missing data is treated
 * differently: TGA pixels that end early refuse the file, while PCX rows stay zero.
 */
#include "objects/media/image/tga_pcx_codecs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"
#include "objects/media/image/image_filters.h"

namespace {

// A new picture's header with room for the table of its bit count.
void* new_header(int width, int height, int bit_count)
{
    void* header = DibAllocHeader(DibPaletteSize(bit_count));
    if (!header) return nullptr;
    DibHeader* info = DibInfo(header);
    info->biSize = sizeof(DibHeader);
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = uint16_t(bit_count);
    return header;
}

// One TGA pixel value (depth 8: the index) as bytes of the picture.
void store_tga_pixel(const uint8_t* in, int depth, uint8_t* out)
{
    switch (depth) {
    case 8: out[0] = in[0]; break;
    case 15:
    case 16: {
        // Five bits per channel, blue lowest, each moved to the top of its byte with the low three
        // bits left zero: 0x7C00 gives red 248, green 0, blue 0. Bit 15 is ignored.
        uint16_t v = le16(in);
        out[0] = uint8_t((v & 0x1F) << 3);
        out[1] = uint8_t((v >> 2) & 0xF8);
        out[2] = uint8_t((v >> 7) & 0xF8);
        break;
    }
    default: std::memcpy(out, in, 3); break;  // 24 and 32: B, G, R as stored
    }
}

}  // namespace

int ReadTgaData(const uint8_t* data, size_t size, void** header, void** bits)
{
    *header = nullptr;
    *bits = nullptr;
    if (size < 18) return 0;
    int id_length = data[0], map_type = data[1], type = data[2];
    int map_length = le16(data + 5), map_entry_bits = data[7];
    int width = le16(data + 12), height = le16(data + 14), depth = data[16], descriptor = data[17];
    bool rle = type >= 9;
    // Run-length types are the plain ones plus 8, so 10 becomes 2 (true colour) and 11 becomes 3
    // (gray).
    int base_type = rle ? type - 8 : type;
    if (base_type < 1 || base_type > 3 || (type > 3 && type < 9) || type > 11) return 0;
    // The limit on map_length keeps the copy below within the 256 entries of an 8-bit table.
    if (!width || !height || !depth || map_length > 256) return 0;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 0;
    size_t pos = 18 + size_t(id_length);

    int bit_count = depth == 8 ? 8 : 24;
    *header = new_header(width, height, bit_count);
    size_t row_size = 0;
    *bits = DibAllocRows(width, height, bit_count, &row_size);
    if (!*header || !*bits) return FailLoad(header, bits);
    uint8_t* table = DibColorTable(*header);
    size_t entry_bytes = size_t(map_entry_bits + 7) / 8;
    if (map_type) {
        // The position is tested first because size - pos would wrap around to a huge value if the
        // id field ran past the end.
        if (pos > size || size - pos < map_length * entry_bytes) return FailLoad(header, bits);
        if (depth == 8) {
            for (int i = 0; i < map_length; ++i) {
                const uint8_t* e = data + pos + i * entry_bytes;
                if (entry_bytes >= 3) std::memcpy(table + 4 * i, e, 3);
                else if (entry_bytes == 2) store_tga_pixel(e, 16, table + 4 * i);
            }
        }
        // A map beside pixels of another depth is skipped.
        pos += map_length * entry_bytes;
    }
    // Gray files of 8 bits get the gray ramp; deeper ones have no table.
    if (base_type == 3 && depth == 8)
        for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);

    int pixel_bytes = (depth + 7) / 8;
    int out_bytes = bit_count / 8;
    bool top_first = descriptor & 0x20;
    // With the pixel start past the end, nothing is left and the first row fails below, without a
    // pointer ever being formed outside the data.
    const uint8_t* in = pos <= size ? data + pos : data + size;
    size_t left = pos <= size ? size - pos : 0;
    for (int i = 0; i < height; ++i) {
        // Memory rows run from the bottom, so a top-first file fills them backwards: in a picture
        // 46 high, its first row goes to memory row 45.
        uint8_t* row = static_cast<uint8_t*>(*bits) + size_t(top_first ? height - 1 - i : i) * row_size;
        int x = 0;
        while (x < width) {
            int count = width - x;
            bool repeat = false;
            if (rle) {
                if (!left) return FailLoad(header, bits);
                uint8_t packet = *in++;
                --left;
                repeat = packet >= 128;
                // Both packet kinds carry 1 to 128 pixels: 0x83 repeats the next pixel 4 times,
                // 0x03 is followed by 4 separate pixels.
                count = repeat ? packet - 127 : packet + 1;
            }
            size_t needed = size_t(repeat ? 1 : count) * pixel_bytes;
            // This check covers the whole packet, including pixels that will be dropped, so the
            // copy loop needs no bounds test on the input.
            if (left < needed) return FailLoad(header, bits);
            for (int k = 0; k < count; ++k, ++x) {
                // Pixels of a packet past the row's end are dropped.
                if (x < width) store_tga_pixel(in + (repeat ? 0 : size_t(k) * pixel_bytes), depth, row + size_t(x) * out_bytes);
            }
            in += needed;
            left -= needed;
        }
    }
    if (descriptor & 0x10) {
        ImageData picture{*header, *bits};
        // Bit 0x10 marks rows stored right to left. The filter works on a copy of the two
        // pointers, so they are taken back before its result is tested; FailLoad then frees the
        // blocks that are current.
        bool mirrored = FilterMirror(picture);
        *header = picture.header;
        *bits = picture.bits;
        if (!mirrored) return FailLoad(header, bits);
    }
    return 1;
}

int CTgaCodec::Load(const std::string& path, void** header, void** bits, uint32_t, int, int)
{
    *header = nullptr;
    *bits = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    return ReadTgaData(bytes.data(), bytes.size(), header, bits);
}

namespace {

// Decodes one row's worth of bytes (count) into out; a run that would pass
// the end is cut there, and data that ends early leaves zeros.
void decode_pcx_run(const uint8_t*& in, const uint8_t* end, uint8_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && in < end) {
        uint8_t byte = *in++;
        // The top two bits mark a run and the low six its length: 0xC5 0x07 gives five 7s. A plain
        // value of 0xC0 or more therefore has to be stored as a run of one.
        if (byte >= 0xC0) {
            size_t run = byte & 0x3F;
            uint8_t value = in < end ? *in++ : 0;
            for (size_t k = 0; k < run && n < count; ++k) out[n++] = value;
        } else {
            out[n++] = byte;
        }
    }
}

}  // namespace

int ReadPcxData(const uint8_t* data, size_t size, void** header, void** bits)
{
    *header = nullptr;
    *bits = nullptr;
    if (size < 128 || data[0] != 10 || data[1] != 5 || data[2] != 1) return 0;
    int bpp = data[3], planes = data[65];
    // The corners are inclusive, so 0 to 69 is 70 pixels. Reversed corners give zero or less and
    // are refused before anything is allocated.
    int width = int(le16(data + 8)) - int(le16(data + 4)) + 1;
    int height = int(le16(data + 10)) - int(le16(data + 6)) + 1;
    size_t bytes_per_line = le16(data + 66);
    int bit_count;
    if (planes == 1 && (bpp == 1 || bpp == 4 || bpp == 8)) bit_count = bpp;
    else if (planes == 3 && bpp == 8) bit_count = 24;
    else if (planes == 4 && bpp == 1) bit_count = 4;
    else return 0;
    if (width <= 0 || height <= 0) return 0;

    *header = new_header(width, height, bit_count);
    size_t row_size = 0;
    *bits = DibAllocRows(width, height, bit_count, &row_size);
    if (!*header || !*bits) return FailLoad(header, bits);
    uint8_t* table = DibColorTable(*header);
    if (bit_count == 8) {
        if (size < 128 + 768) return FailLoad(header, bits);
        // The 256-colour palette is found from the end of the file, as R, G, B triples that are
        // swapped into the table's B, G, R order. The size check above keeps it from overlapping
        // the header.
        const uint8_t* palette = data + size - 768;
        for (int i = 0; i < 256; ++i) {
            table[4 * i] = palette[3 * i + 2];
            table[4 * i + 1] = palette[3 * i + 1];
            table[4 * i + 2] = palette[3 * i];
        }
    } else if (bit_count <= 4) {
        // Pictures of 2 or 16 colours take their palette from the header itself, at byte 16; 16
        // entries end at byte 64, well inside the 128 already checked.
        for (uint32_t i = 0; i < DibPaletteSize(bit_count); ++i) {
            table[4 * i] = data[16 + 3 * i + 2];
            table[4 * i + 1] = data[16 + 3 * i + 1];
            table[4 * i + 2] = data[16 + 3 * i];
        }
    }

    const uint8_t* in = data + 128;
    const uint8_t* end = data + size;
    std::vector<uint8_t> line;
    try {
        // One buffer holds all planes of a row, one after another. The extra byte keeps it from
        // being empty when the header gives zero bytes per line.
        line.resize(bytes_per_line * planes + 1);
    } catch (...) {
        return FailLoad(header, bits);
    }
    // Rows after the end of the data stay zero.
    for (int y = 0; y < height && in < end; ++y) {
        uint8_t* row = static_cast<uint8_t*>(*bits) + size_t(height - 1 - y) * row_size;
        // Cleared for each row, so that data ending inside a row leaves zeros and not pixels of
        // the row before.
        std::fill(line.begin(), line.end(), 0);
        decode_pcx_run(in, end, line.data(), bytes_per_line * planes);
        if (planes == 1) {
            // The file's line length and the DIB's padded row size are independent, so the shorter
            // one limits the copy.
            std::memcpy(row, line.data(), bytes_per_line < row_size ? bytes_per_line : row_size);
        } else if (planes == 3) {
            // Plane 0 is red, 1 green and 2 blue. A line shorter than the width leaves the
            // remaining pixels zero.
            for (int x = 0; x < width && size_t(x) < bytes_per_line; ++x) {
                row[3 * x] = line[2 * bytes_per_line + x];
                row[3 * x + 1] = line[bytes_per_line + x];
                row[3 * x + 2] = line[x];
            }
        } else {
            for (size_t j = 0; j < bytes_per_line; ++j)
                for (int k = 0; k < 8; ++k) {
                    size_t x = j * 8 + k;
                    if (x >= size_t(width)) break;
                    int pixel = 0;
                    // Plane p supplies bit p of the colour index, leftmost pixel in the highest
                    // bit: set bits in planes 0 and 2 make index 5.
                    for (int p = 0; p < 4; ++p) pixel |= ((line[p * bytes_per_line + j] >> (7 - k)) & 1) << p;
                    // Two pixels share a byte, the even one in the high half; OR-ing them in
                    // relies on the row starting as zeros.
                    row[x / 2] |= uint8_t(x % 2 ? pixel : pixel << 4);
                }
        }
    }
    return 1;
}

int CPcxCodec::Load(const std::string& path, void** header, void** bits, uint32_t, int, int)
{
    *header = nullptr;
    *bits = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    return ReadPcxData(bytes.data(), bytes.size(), header, bits);
}
