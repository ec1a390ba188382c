/*
 * Decodes a GIF held in memory in one forward pass. GifReader reads the header and then record
 * after record through a single GifInput, and lends that input to a GifLzwState for each image, so
 * each part must consume exactly its own bytes for the next to start in the right place. The LZW
 * state keeps undelivered pixels between rows, so rows must be asked for in the order the file
 * stores them. Short data reads as zeros, which ends sub-blocks and the record list; running out
 * of memory leaves as GifAbort.
 */
#include "objects/media/image/gif_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kNoCode = 4098;  // "no code" in the prefix table and as the last code
constexpr uint32_t kMaxCode = 4095;
constexpr int kMaxCodeBits = 12;
// A chain of at most 4095 suffixes, the first pixel of a code being defined
// and the chain's final code.
constexpr size_t kStackSize = kMaxCode + 2;

// Byte reads past the end give 0, as a short file reads in this format.
class GifInput {
public:
    GifInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t word()
    {
        // The low byte needs its own statement, since C++ does not fix the order in which the
        // operands of | are evaluated. Bytes 0x40, 0x01 give 0x0140, or 320.
        uint16_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    // Fills the rest of out with zeros when the data is short.
    void block(uint8_t* out, size_t n)
    {
        size_t have = pos_ < size_ ? size_ - pos_ : 0;
        size_t take = n < have ? n : have;
        if (take) std::memcpy(out, data_ + pos_, take);
        std::memset(out + take, 0, n - take);
        pos_ += take;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void read_color_table(GifInput& in, int exponent, GifColorTable& table)
{
    // Callers pass 1 to 8, giving 2 to 256 entries, which the array just holds. The file stores R,
    // G, B: 0x12, 0x34, 0x56 becomes 0x00123456, whose lowest byte is blue.
    table.count = 1u << exponent;
    for (uint32_t i = 0; i < table.count; ++i) {
        uint8_t rgb[3];
        in.block(rgb, 3);
        table.entries[i] = uint32_t(rgb[2]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[0]) << 16;
    }
}

// The variable-width LZW decoder of one image.
class GifLzwState {
public:
    GifLzwState(GifInput& in, int min_code_size) : in_(in), bits_per_pixel_(min_code_size)
    {
        clear_code_ = 1u << min_code_size;
        end_code_ = clear_code_ + 1;
        // The whole table is emptied once here, as reset_table clears only below defined_end_,
        // which is still 0.
        for (uint16_t& p : prefix_) p = uint16_t(kNoCode);
        reset_table();
    }

    // Decodes the next row; pixels not decoded keep their value (zero).
    void GifDecodeRow(uint8_t* row, size_t width)
    {
        // A string may cross the row's end; its remaining pixels wait on the stack and open the
        // next row.
        size_t x = 0;
        while (stack_size_ && x < width) row[x++] = stack_[--stack_size_];
        while (x < width) {
            uint32_t c = GifReadCode();
            if (c == end_code_) return;
            if (c == clear_code_) {
                reset_table();
                continue;
            }
            if (c < clear_code_) {
                row[x++] = uint8_t(c);
            } else if (!push_string(c)) {
                stack_size_ = 0;
                return;
            }
            while (stack_size_ && x < width) row[x++] = stack_[--stack_size_];
            if (last_code_ != kNoCode) {
                // The first code after a clear defines nothing. With 8-bit pixels running_code_
                // restarts at 258, so the second code sees 260 and fills slot 258, the first free
                // one after clear (256) and end (257).
                uint32_t slot = running_code_ - 2;
                if (slot > kMaxCode) return;  // the table is full
                prefix_[slot] = uint16_t(last_code_);
                if (slot >= defined_end_) defined_end_ = slot + 1;
                // The new entry is the last string plus the first pixel of this one. When c is the
                // slot itself, that pixel is the last string's first.
                suffix_[slot] = uint8_t(GifPrefixChar(c == slot ? last_code_ : c));
            }
            last_code_ = c;
        }
    }

    // True once every code still to come reads as 0, so the rest of the
    // image decodes to zeros.
    bool exhausted() const { return end_of_data_ && bit_buffer_ == 0 && stack_size_ == 0; }

    // Skips the sub-blocks left after the last row.
    void skip_rest()
    {
        // When the terminator has already been read, the input stands at the next record and one
        // more byte would be lost. Otherwise the loop runs up to the zero length.
        while (!end_of_data_) {
            uint8_t length = in_.byte();
            if (length == 0) break;
            in_.block(block_, length);
        }
        end_of_data_ = true;
    }

private:
    void reset_table()
    {
        // Only the entries defined since the last clear need emptying, so a
        // stream of clear codes costs no more than its length.
        for (uint32_t i = 0; i < defined_end_; ++i) prefix_[i] = uint16_t(kNoCode);
        defined_end_ = 0;
        running_code_ = end_code_ + 1;
        running_bits_ = bits_per_pixel_ + 1;
        code_limit_ = 1u << running_bits_;
        last_code_ = kNoCode;
    }

    uint8_t next_data_byte()
    {
        if (end_of_data_) return 0;
        if (block_pos_ == block_length_) {
            block_length_ = in_.byte();
            block_pos_ = 0;
            if (block_length_ == 0) {
                end_of_data_ = true;
                return 0;
            }
            in_.block(block_, block_length_);
        }
        return block_[block_pos_++];
    }

    uint32_t GifReadCode()
    {
        // Codes are packed from the lowest bit up. At width 9, bytes 0x00, 0x01 give 0x100, the
        // clear code for 8-bit pixels, and leave 7 bits for the next code. The buffer holds at
        // most 19 bits.
        while (bit_count_ < running_bits_) {
            bit_buffer_ |= uint32_t(next_data_byte()) << bit_count_;
            bit_count_ += 8;
        }
        uint32_t code = bit_buffer_ & ((1u << running_bits_) - 1);
        bit_buffer_ >>= running_bits_;
        bit_count_ -= running_bits_;
        // The count rises even at the full 12 bits, since it also gives the slot to define. With
        // 8-bit pixels it passes 512 on the 255th code after a clear, the one that fills slot 511,
        // and later codes are 10 bits wide.
        if (++running_code_ > code_limit_ && running_bits_ < kMaxCodeBits) {
            code_limit_ <<= 1;
            ++running_bits_;
        }
        return code;
    }

    // The first pixel of a code's string.
    uint32_t GifPrefixChar(uint32_t code) const
    {
        for (int i = 0; code > clear_code_ && i < 4096; ++i) {
            if (code > kMaxCode) return kNoCode;
            code = prefix_[code];
        }
        return code;
    }

    void push(uint32_t pixel) { stack_[stack_size_++] = uint8_t(pixel); }

    // Pushes the string of a table code, last pixel first; false for a code
    // the table cannot give.
    bool push_string(uint32_t c)
    {
        if (c > kMaxCode) return false;
        uint32_t code = c;
        if (prefix_[c] == kNoCode) {
            // The code being defined: the last string plus its own first pixel.
            if (c != running_code_ - 2 || last_code_ == kNoCode) return false;
            // If the last string is 5 and the code is the slot being defined, the result is 5, 5:
            // the closing pixel goes to the bottom of the stack, then the last string above it.
            uint32_t first = GifPrefixChar(last_code_);
            suffix_[c] = uint8_t(first);
            push(first);
            code = last_code_;
        }
        for (uint32_t steps = 0; code > clear_code_ && code <= kMaxCode; ++steps) {
            // At most 4095 suffixes are pushed here, so with the pixel above and the final code
            // the stack holds at most 4097, its exact size.
            if (steps == kMaxCode) return false;
            push(suffix_[code]);
            code = prefix_[code];
        }
        push(code);
        return true;
    }

    GifInput& in_;
    uint32_t bits_per_pixel_;
    uint32_t clear_code_;
    uint32_t end_code_;
    uint32_t running_code_ = 0;
    uint32_t running_bits_ = 0;
    uint32_t code_limit_ = 0;
    uint32_t last_code_ = kNoCode;
    uint32_t bit_buffer_ = 0;
    uint32_t bit_count_ = 0;
    bool end_of_data_ = false;
    uint32_t block_length_ = 0;
    uint32_t block_pos_ = 0;
    uint8_t block_[255] = {};
    // A table code's string is the string of its prefix_ followed by the pixel in suffix_.
    uint16_t prefix_[kMaxCode + 1];
    uint32_t defined_end_ = 0;  // one past the highest prefix entry written
    uint8_t suffix_[kMaxCode + 1] = {};
    uint8_t stack_[kStackSize] = {};
    size_t stack_size_ = 0;
};

class GifReader {
public:
    GifReader(const uint8_t* data, size_t size) : in_(data, size) {}

    std::unique_ptr<GifFile> read()
    {
        auto file = std::make_unique<GifFile>();
        in_.block(reinterpret_cast<uint8_t*>(file->signature), 6);
        if (std::memcmp(file->signature, "GIF", 3) != 0) return nullptr;
        read_screen(file->screen);
        for (;;) {
            uint8_t introducer = in_.byte();
            GifRecord record;
            record.introducer = introducer;
            if (introducer == kGifImageIntroducer) record.image = read_image();
            else if (introducer == kGifExtensionIntroducer) record.extension = read_extension();
            else break;  // the trailer, anything else or the end of the file
            file->records.push_back(std::move(record));
        }
        return file;
    }

private:
    void read_screen(GifScreen& screen)
    {
        screen.width = in_.word();
        screen.height = in_.word();
        // For 0xF7 the global table is present, the colour resolution is 8, the sort flag is off
        // and the exponent is 8, so 256 entries follow the next two bytes.
        uint8_t packed = in_.byte();
        screen.global_table = packed & 0x80;
        screen.color_resolution = uint8_t(((packed >> 4) & 7) + 1);
        screen.sorted = packed & 0x08;
        screen.table_exponent = uint8_t((packed & 7) + 1);
        screen.background_index = in_.byte();
        screen.aspect = in_.byte();
        if (screen.global_table) read_color_table(in_, screen.table_exponent, screen.table);
    }

    std::unique_ptr<GifImage> read_image()
    {
        auto image = std::make_unique<GifImage>();
        image->left = in_.word();
        image->top = in_.word();
        image->width = in_.word();
        image->height = in_.word();
        uint8_t packed = in_.byte();
        image->local_table = packed & 0x80;
        image->interlaced = packed & 0x40;
        image->sorted = packed & 0x20;
        image->reserved = uint8_t((packed >> 3) & 3);
        image->table_exponent = uint8_t((packed & 7) + 1);
        if (image->local_table) read_color_table(in_, image->table_exponent, image->table);

        size_t bytes = size_t(image->width) * image->height;
        // The budget covers the whole file, not one image. The subtraction cannot wrap, as
        // pixels_used_ stays within the budget; 65535 by 65535 is 4294836225 bytes and is refused.
        if (bytes > kGifPixelBudget - pixels_used_) throw GifAbort("GIF pixels exceed the decoder's memory");
        pixels_used_ += bytes;
        // Zeroed because decoding may stop early; at least one byte is asked for, so null can only
        // mean failure.
        image->pixels.reset(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
        if (!image->pixels) throw GifAbort("out of memory decoding a GIF file");
        decode_rows(*image);
        return image;
    }

    void decode_rows(GifImage& image)
    {
        int min_code_size = in_.byte();
        // Codes are at most 12 bits wide; a wider start cannot be decoded,
        // so the image keeps its zeros.
        if (min_code_size > kMaxCodeBits - 1) min_code_size = -1;
        // Made even when the code size is unusable, since skip_rest must still step over the
        // image's data.
        auto lzw = std::make_unique<GifLzwState>(in_, min_code_size < 0 ? 0 : min_code_size);
        if (min_code_size >= 0) {
            // A height of 10 is stored as rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static const int kStarts[4] = {0, 4, 2, 1};
            static const int kSteps[4] = {8, 8, 4, 2};
            int passes = image.interlaced ? 4 : 1;
            for (int pass = 0; pass < passes && !lzw->exhausted(); ++pass) {
                size_t start = image.interlaced ? kStarts[pass] : 0;
                size_t step = image.interlaced ? kSteps[pass] : 1;
                for (size_t y = start; y < image.height && !lzw->exhausted(); y += step)
                    lzw->GifDecodeRow(image.row(y), image.width);
            }
        }
        lzw->skip_rest();
    }

    std::unique_ptr<GifExtension> read_extension()
    {
        auto extension = std::make_unique<GifExtension>();
        extension->label = in_.byte();
        for (;;) {
            uint8_t length = in_.byte();
            if (length == 0) break;
            std::vector<uint8_t> block(length);
            in_.block(block.data(), length);
            extension->blocks.push_back(std::move(block));
        }
        return extension;
    }

    GifInput in_;
    size_t pixels_used_ = 0;
};

}  // namespace

std::unique_ptr<GifFile> ReadGifData(const uint8_t* data, size_t size)
{
    try {
        // The containers and make_unique throw bad_alloc; turned into GifAbort, it leaves callers
        // one kind of failure to catch.
        return GifReader(data, size).read();
    } catch (const std::bad_alloc&) {
        throw GifAbort("out of memory decoding a GIF file");
    }
}

std::unique_ptr<GifFile> ReadGifFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw GifAbort("cannot open " + path);
    std::vector<uint8_t> data;
    try {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + n);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        throw GifAbort("out of memory reading " + path);
    }
    std::fclose(file);
    return ReadGifData(data.data(), data.size());
}
