/*
 * Turns BMP bytes into a header block and a pixel block, and writes such a pair back as a file.
 * Load goes through ReadBmpFile to ReadBmpData, where a ByteReader walks the headers, masks and
 * colour table in file order; the bit count then decides whether pixels are copied, run-length
 * decoded or converted to 24 bits. Failures after the header block exists end in FailLoad, so the
 * caller gets both blocks or two nulls. Top-down rows are turned last, once the pixels have their
 * final form.
 */
#include "objects/media/image/bmp_codec.h"

#include <cstring>
#include <utility>
#include <vector>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"

namespace {

// 40 + 1024 = 1064 bytes are allocated whatever the bit count. ReadBmpData refuses a longer
// header, so reading one cannot overrun the block.
constexpr size_t kHeaderBlock = sizeof(DibHeader) + 256 * 4;  // 1076 bytes
constexpr uint32_t kRle8 = 1, kRle4 = 2;

// Reads forward through the file's bytes; a read past the end fails.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool read(void* out, size_t n)
    {
        // pos_ stays at or below size_, so this subtraction cannot wrap, while pos_ + n could for
        // a huge n. A refused read leaves the position unchanged.
        if (n > size_ - pos_) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(size_t n)
    {
        if (n > size_ - pos_) return false;
        pos_ += n;
        return true;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    const uint8_t* here() const { return data_ + pos_; }
    // The position is taken unchecked: the caller must keep it at or below size_, or left() would
    // wrap to a huge number.
    void seek(size_t pos) { pos_ = pos; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

int set_bits(uint32_t mask, int width)
{
    // Only the low width bits count: 0x07E0 with width 16 gives 6.
    int n = 0;
    for (int i = 0; i < width; ++i) n += (mask >> i) & 1;
    return n;
}

// v moved right (or left, for a negative count); masks of odd widths can ask
// for moves of 32 bits or more, which leave nothing of a 32-bit value.
uint32_t shifted(uint32_t v, int right)
{
    // C++ leaves a 32-bit shift by 32 or more undefined. Three full 32-bit masks would ask for 32
    // + 32 + 32 - 8 = 88.
    if (right >= 32 || right <= -32) return 0;
    return right >= 0 ? v >> right : v << -right;
}

// Writes one 4-bit pixel of an RLE4 picture; positions past the block are skipped.
void put_nibble(uint8_t* block, size_t block_size, size_t row_size, int64_t x, int64_t y, uint8_t value)
{
    uint64_t at = uint64_t(y) * row_size + uint64_t(x) / 2;
    if (x < 0 || y < 0 || at >= block_size) return;
    // Even pixels are the high half of a byte and odd ones the low half; the other half is kept. x
    // = 5 changes only the low four bits of byte 2.
    if (x % 2) block[at] = uint8_t((block[at] & 0xF0) | (value & 0x0F));
    else block[at] = uint8_t((block[at] & 0x0F) | (value << 4));
}

}  // namespace

void ConvertBitfieldRow(const uint8_t* row, uint8_t* out, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                        int pixels, int bits)
{
    // The shifts come from the mask widths, not from their positions. With 5-6-5 masks blue moves
    // 3 left, green 3 right and red 8 right, so 0xFFFF becomes F8 FC F8.
    int r = set_bits(red_mask, bits), g = set_bits(green_mask, bits), b = set_bits(blue_mask, bits);
    for (int i = 0; i < pixels; ++i) {
        uint32_t v = bits == 16 ? le16(row + 2 * i) : le32(row + 4 * i);
        out[3 * i] = uint8_t(shifted(v & blue_mask, -(8 - r)));
        out[3 * i + 1] = uint8_t(shifted(v & green_mask, r + g - 8));
        out[3 * i + 2] = uint8_t(shifted(v & red_mask, r + g + b - 8));
    }
}

// The 8- and 4-bit run-length forms share their escape codes; they differ in
// how a run or an absolute stretch becomes pixels.
static bool decode_bmp_rle(const uint8_t* data, size_t size, uint8_t* block, size_t row_size, int height, int bits)
{
    size_t block_size = row_size * size_t(height);
    // The next pixel to write, with y counting rows from the start of the block. Both only grow
    // and may run past the picture, so the bounds are tested at each write.
    int64_t x = 0, y = 0;
    size_t i = 0;
    auto put = [&](int64_t px, uint8_t v) {
        if (bits == 4) {
            put_nibble(block, block_size, row_size, px, y, v);
            return;
        }
        uint64_t at = uint64_t(y) * row_size + uint64_t(px);
        if (px >= 0 && y >= 0 && at < block_size) block[at] = v;
    };
    // High half first: an RLE4 run of 5 with value 0x3A gives 3, A, 3, A, 3.
    auto nibble = [](uint8_t v, size_t k) { return uint8_t(k % 2 ? v & 0x0F : v >> 4); };
    while (i < size) {
        uint8_t count = data[i++];
        if (count) {
            if (i >= size) return false;
            uint8_t value = data[i++];
            for (size_t k = 0; k < count; ++k) put(x + int64_t(k), bits == 4 ? nibble(value, k) : value);
            x += count;
            continue;
        }
        if (i >= size) return false;
        uint8_t code = data[i++];
        // After a zero byte, 0 ends the row, 1 ends the picture, 2 moves right and on by two
        // unsigned bytes, and 3 to 255 announce that many literal pixels. Pixels jumped over keep
        // the zeros of the fresh block.
        if (code == 0) {
            ++y;
            x = 0;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (size - i < 2) return false;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {
            // Literal data is padded to an even byte count: 5 RLE4 pixels take 3 bytes, so padded
            // is 4.
            size_t n = code, bytes = bits == 4 ? (n + 1) / 2 : n, padded = bytes + (bytes & 1);
            if (size - i < bytes) return false;
            if (bits == 4) {
                for (size_t k = 0; k < n; ++k) put(x + int64_t(k), nibble(data[i + k / 2], k));
            } else {
                uint64_t at = uint64_t(y) * row_size + uint64_t(x);
                if (at + n <= block_size) std::memcpy(block + at, data + i, n);  // a stretch past the end is dropped whole
            }
            x += int64_t(n);
            // The filler byte may be absent at the very end of the data; i then stops at size.
            i += padded < size - i ? padded : size - i;
        }
    }
    // Data that ends between two codes without an end mark still counts as decoded.
    return true;
}

bool DecodeBmpRle8(const uint8_t* data, size_t size, uint8_t* block, size_t row_size, int height)
{
    return decode_bmp_rle(data, size, block, row_size, height, 8);
}

bool DecodeBmpRle4(const uint8_t* data, size_t size, uint8_t* block, size_t row_size, int height)
{
    return decode_bmp_rle(data, size, block, row_size, height, 4);
}

int ReadBmpData(const uint8_t* data, size_t size, void** header, void** bits)
{
    *header = nullptr;
    *bits = nullptr;
    ByteReader in(data, size);
    uint8_t file_header[14];
    if (!in.read(file_header, 14) || le16(file_header) != 0x4D42) return 0;
    uint32_t pixel_offset = le32(file_header + 10);

    uint8_t size_field[4];
    if (!in.read(size_field, 4)) return 0;
    uint32_t header_size = le32(size_field);
    // The 12-byte core header has 16-bit sizes and three-byte colours. Other headers need at least
    // 16 bytes, enough to reach through biBitCount.
    bool core = header_size == 12;
    if (!core && (header_size < 16 || header_size > kHeaderBlock)) return 0;
    *header = std::calloc(kHeaderBlock, 1);
    if (!*header) return 0;
    DibHeader* info = DibInfo(*header);
    if (core) {
        uint8_t fields[8];
        if (!in.read(fields, 8)) return FailLoad(header, bits);
        // These fields are unsigned, so a core picture is never top-down. biCompression keeps the
        // zero from calloc, which is kDibRgb.
        info->biWidth = le16(fields);
        info->biHeight = le16(fields + 2);
        info->biPlanes = le16(fields + 4);
        info->biBitCount = le16(fields + 6);
    } else if (!in.read(static_cast<uint8_t*>(*header) + 4, header_size - 4)) {
        return FailLoad(header, bits);
    }
    info->biSize = sizeof(DibHeader);

    int bit_count = info->biBitCount;
    bool bitfields = (bit_count == 16 || bit_count == 32) && info->biCompression == kDibBitfields;
    uint32_t masks[3] = {0, 0, 0};
    if (bitfields) {
        // After a 40-byte header the masks follow it; larger headers hold them.
        if (header_size == 40 && !in.read(DibColorTable(*header), 12)) return FailLoad(header, bits);
        // Masks inside a larger header were read to offset 40, the same place as masks read
        // separately, so one loop serves both.
        for (int k = 0; k < 3; ++k) masks[k] = le32(DibColorTable(*header) + 4 * k);
    }

    // A set colour-used count wins over the bit count. An 8-bit file with 300 four-byte entries
    // keeps 256 and skips 44 x 4 = 176 bytes; above 8 bits the entries are read past and dropped.
    uint32_t colors = info->biClrUsed ? info->biClrUsed : DibPaletteSize(bit_count);
    size_t entry_size = core ? 3 : 4;
    uint32_t stored = colors < 256 ? colors : 256;
    for (uint32_t i = 0; i < stored; ++i) {
        uint8_t entry[4] = {0, 0, 0, 0};
        if (!in.read(entry, entry_size)) return FailLoad(header, bits);
        if (bit_count <= 8) std::memcpy(DibColorTable(*header) + 4 * i, entry, 4);
    }
    if (!core) entry_size = 4;
    if (colors > stored && !in.skip(size_t(colors - stored) * entry_size)) return FailLoad(header, bits);
    // Files whose pixel offset points further on keep their pixels there.
    if (pixel_offset > in.pos() && pixel_offset <= size) in.seek(pixel_offset);

    bool top_down = info->biHeight < 0;
    // Negated in 64 bits: -2147483648 becomes 2147483648, which the test below refuses because it
    // does not fit an int32_t.
    int64_t height = top_down ? -int64_t(info->biHeight) : info->biHeight;
    int64_t width = info->biWidth;
    if (width < 0 || height > INT32_MAX) return FailLoad(header, bits);
    info->biHeight = int32_t(height);
    info->biSizeImage = 0;
    // The picture carries the full table of its bit count (or none), so the
    // file's colour-used count no longer describes it.
    info->biClrUsed = 0;
    size_t row_size = 0;

    switch (bit_count) {
    case 1:
    case 4:
    case 8: {
        *bits = DibAllocRows(width, height, bit_count, &row_size);
        if (!*bits) return FailLoad(header, bits);
        uint8_t* block = static_cast<uint8_t*>(*bits);
        if (info->biCompression == kDibRgb) {
            // File rows have the same padding as the block, so they are read in one piece; a short
            // file fails the load.
            if (!in.read(block, row_size * size_t(height))) return FailLoad(header, bits);
        } else if (info->biCompression == kRle8 || info->biCompression == kRle4) {
            bool decoded = info->biCompression == kRle8
                               ? DecodeBmpRle8(in.here(), in.left(), block, row_size, int(height))
                               : DecodeBmpRle4(in.here(), in.left(), block, row_size, int(height));
            if (!decoded) return FailLoad(header, bits);
            // The block now holds plain rows, and the header has to say so.
            info->biCompression = kDibRgb;
        } else {
            return FailLoad(header, bits);
        }
        break;
    }
    case 16:
    case 32: {
        if (bit_count == 32 && info->biCompression != kDibRgb && !bitfields) return FailLoad(header, bits);
        // Without bitfields a 16-bit pixel is read as 5-5-5 and its top bit is ignored.
        if (bit_count == 16 && !bitfields) {
            if (info->biCompression != kDibRgb) return FailLoad(header, bits);
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        }
        // The file must hold every input row and the 24-bit rows must fit
        // before the first pixel is converted.
        uint64_t in_row = DibRowBytes(width, bit_count);
        // Dividing keeps a huge height from wrapping the check; rows of zero bytes skip it, as
        // they would divide by zero.
        if (in_row && in.left() / in_row < uint64_t(height)) return FailLoad(header, bits);
        *bits = DibAllocRows(width, height, 24, &row_size);
        if (!*bits) return FailLoad(header, bits);
        // A picture without columns has nothing to convert, however many rows
        // its header claims.
        for (int64_t y = 0; width > 0 && y < height; ++y) {
            const uint8_t* row = in.here() + size_t(y) * size_t(in_row);
            uint8_t* out = static_cast<uint8_t*>(*bits) + size_t(y) * row_size;
            if (bitfields || bit_count == 16) {
                ConvertBitfieldRow(row, out, masks[0], masks[1], masks[2], int(width), bit_count);
            } else {
                // The bytes are already in B, G, R order, so only the fourth is dropped.
                for (int64_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, row + 4 * x, 3);
            }
        }
        // A 24-bit picture has no table, so the bytes that may hold masks are cleared, and the
        // header fields follow the converted rows.
        std::memset(DibColorTable(*header), 0, 12);
        info->biBitCount = 24;
        info->biCompression = kDibRgb;
        break;
    }
    case 24:
        if (info->biCompression != kDibRgb) return FailLoad(header, bits);
        *bits = DibAllocRows(width, height, 24, &row_size);
        if (!*bits || !in.read(*bits, row_size * size_t(height))) return FailLoad(header, bits);
        break;
    default:
        return FailLoad(header, bits);
    }

    // A picture without columns has rows of no bytes and nothing to turn.
    if (top_down && row_size) {
        uint8_t* block = static_cast<uint8_t*>(*bits);
        std::vector<uint8_t> swap(row_size);
        // Each row trades places with its mirror: of 5 rows, 0 and 4 swap, then 1 and 3, and row 2
        // stays. biHeight is already positive, which matches the turned order.
        for (int64_t i = 0; i < height / 2; ++i) {
            uint8_t* a = block + size_t(i) * row_size;
            uint8_t* b = block + size_t(height - 1 - i) * row_size;
            std::memcpy(swap.data(), a, row_size);
            std::memcpy(a, b, row_size);
            std::memcpy(b, swap.data(), row_size);
        }
    }
    return 1;
}

int ReadBmpFile(const std::string& path, void** header, void** bits)
{
    *header = nullptr;
    *bits = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return 0;
    return ReadBmpData(bytes.data(), bytes.size(), header, bits);
}

int CBmpCodec::Load(const std::string& path, void** header, void** bits, uint32_t, int, int)
{
    // The background and the two size arguments have no effect on a BMP.
    return ReadBmpFile(path, header, bits);
}

int CBmpCodec::Save(const std::string& path, const void* header, const void* bits, int)
{
    const DibHeader info = DibHeaderForFullTable(header);
    // The colour table of the bit count, or the three masks of a bitfield picture.
    size_t colors = 4 * size_t(DibColorCount(info));
    size_t pixels = DibPixelBytes(info);
    // Pixels start at 14 + 40 + 1024 = 1078 for 8 bits and at 54 for 24 bits.
    uint32_t offset = uint32_t(14 + sizeof(DibHeader) + colors);
    uint32_t total = uint32_t(offset + pixels);
    uint8_t file_header[14] = {'B', 'M'};
    for (int k = 0; k < 4; ++k) {
        file_header[2 + k] = uint8_t(total >> (8 * k));
        file_header[10 + k] = uint8_t(offset >> (8 * k));
    }
    // This is the order in the file; it must agree with sizes and with offset.
    const void* parts[] = {file_header, &info, DibColorTable(header), bits};
    size_t sizes[] = {sizeof file_header, sizeof info, colors, pixels};
    return WriteWholeFile(path, parts, sizes, 4) ? 1 : 0;
}
