// Builds GIF files for the decoder's tests: LZW codes packed at the width a
// decoder reads them, a plain LZW encoder, and the file's blocks.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Packs codes least significant bit first; the width follows the decoder's
// counter (one step per code, back to the start after a clear code).
class GifCodePacker {
public:
    // The body runs after the zero defaults of the fields below, so reset() has the last word on
    // them; it needs min_ and clear_ set first. A size of 2 gives clear code 4 and a first width
    // of 3 bits.
    explicit GifCodePacker(int min_code_size) : min_(min_code_size), clear_(1u << min_code_size) { reset(); }

    uint32_t clear_code() const { return clear_; }
    uint32_t end_code() const { return clear_ + 1; }

    void code(uint32_t c)
    {
        // New bits go in above the fewer than eight still waiting, and whole bytes leave from the
        // bottom.
        buffer_ |= uint64_t(c) << count_;
        count_ += bits_;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
        // The width for the next code is settled once this one is written. With size 2 the count
        // starts at 6 and the limit at 8, so the third code after a clear brings it to 9 and the
        // fourth is 4 bits wide. Twelve bits is the ceiling.
        if (++running_ > limit_ && bits_ < 12) {
            limit_ <<= 1;
            ++bits_;
        }
        // The clear code itself still goes out at the old width, so the reset comes last.
        if (c == clear_) reset();
    }

    std::vector<uint8_t> finish()
    {
        // A partial last byte is filled up with zero bits, which a decoder may read as a further
        // code if no end code came before them.
        if (count_) bytes_.push_back(uint8_t(buffer_));
        count_ = 0;
        buffer_ = 0;
        return bytes_;
    }

private:
    void reset()
    {
        running_ = clear_ + 2;
        bits_ = min_ + 1;
        limit_ = 1u << bits_;
    }

    int min_;
    uint32_t clear_;
    uint32_t running_ = 0;
    uint32_t bits_ = 0;
    uint32_t limit_ = 0;
    uint64_t buffer_ = 0;
    int count_ = 0;
    std::vector<uint8_t> bytes_;
};

// Plain LZW: a clear code first and whenever the table is full, the end code last.
inline std::vector<uint32_t> gif_lzw_codes(int min_code_size, const std::vector<uint8_t>& pixels)
{
    // Pixels must be below the clear code, or they would read as control codes. With size 2 the
    // pixels 1, 1, 1 give 4, 1, 6, 5: the second 1 stores "1 1" as code 6 and the third finds it.
    uint32_t clear = 1u << min_code_size;
    std::vector<uint32_t> codes{clear};
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    uint32_t next = clear + 2;
    bool have = false;
    uint32_t w = 0;
    for (uint8_t k : pixels) {
        if (!have) {
            w = k;
            have = true;
            continue;
        }
        auto found = table.find({w, k});
        if (found != table.end()) {
            w = found->second;
            continue;
        }
        codes.push_back(w);
        // A code has at most 12 bits, so 4095 is the last entry. Once it is taken, the next
        // unknown string sends w and a clear code, and k starts the new string, so no pixel is
        // lost.
        if (next < 4096) {
            table[{w, k}] = next++;
        } else {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
        w = k;
    }
    if (have) codes.push_back(w);
    codes.push_back(clear + 1);
    return codes;
}

inline std::vector<uint8_t> gif_pack(int min_code_size, const std::vector<uint32_t>& codes)
{
    GifCodePacker packer(min_code_size);
    for (uint32_t c : codes) packer.code(c);
    return packer.finish();
}

// Each call appends its block to bytes_ at once, so the order of calls is the order in the file.
// Values are not checked, which lets tests write broken files.
class GifBuilder {
public:
    // A screen with a global table of the given 0x00RRGGBB colours (none when empty).
    GifBuilder(uint16_t width, uint16_t height, const std::vector<uint32_t>& colors = {}, const char* version = "GIF89a",
               uint8_t background = 0)
    {
        for (int i = 0; i < 6; ++i) bytes_.push_back(uint8_t(version[i]));
        word(width);
        word(height);
        int exponent = table_exponent(colors.size());
        // The low three bits hold the table's exponent less one, so four colours give 0xF1 and a
        // table can have at most 256.
        bytes_.push_back(colors.empty() ? 0 : uint8_t(0x80 | 0x70 | (exponent - 1)));
        bytes_.push_back(background);
        bytes_.push_back(0);
        table(colors, exponent);
    }

    // Tests fill this by position in braces, so a change in the order of the fields changes what
    // they build.
    struct Image {
        uint16_t left = 0, top = 0, width = 0, height = 0;
        bool interlaced = false;
        std::vector<uint32_t> local_colors;
        int min_code_size = 2;
        std::vector<uint8_t> data;  // the packed code bytes
        bool terminate = true;      // a zero-length sub-block after the data
    };

    GifBuilder& image(const Image& image)
    {
        bytes_.push_back(0x2C);
        word(image.left);
        word(image.top);
        word(image.width);
        word(image.height);
        int exponent = table_exponent(image.local_colors.size());
        uint8_t packed = image.interlaced ? 0x40 : 0;
        if (!image.local_colors.empty()) packed |= uint8_t(0x80 | (exponent - 1));
        bytes_.push_back(packed);
        table(image.local_colors, exponent);
        bytes_.push_back(uint8_t(image.min_code_size));
        sub_blocks(image.data, image.terminate);
        return *this;
    }

    GifBuilder& extension(uint8_t label, const std::vector<uint8_t>& data)
    {
        bytes_.push_back(0x21);
        bytes_.push_back(label);
        sub_blocks(data, true);
        return *this;
    }

    GifBuilder& transparency(uint8_t index) { return extension(0xF9, {0x01, 0, 0, index}); }

    // The application extension that repeats the frames; 0 for ever.
    GifBuilder& loop(uint16_t count)
    {
        bytes_.insert(bytes_.end(), {0x21, 0xFF});
        // The name is left without a terminator because the count's sub-block belongs to the same
        // extension.
        sub_blocks({'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, false);
        sub_blocks({0x01, uint8_t(count), uint8_t(count >> 8)}, true);
        return *this;
    }

    std::vector<uint8_t> finish(bool trailer = true)
    {
        if (trailer) bytes_.push_back(0x3B);
        return bytes_;
    }

private:
    // Smallest power of two that holds the count, but at least two entries: 3 colours give 2, 5
    // give 3.
    static int table_exponent(size_t count)
    {
        int exponent = 1;
        while ((size_t(1) << exponent) < count) ++exponent;
        return exponent;
    }
    void word(uint16_t v)
    {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
    }
    void table(const std::vector<uint32_t>& colors, int exponent)
    {
        if (colors.empty()) return;
        // The file states only a power of two, so missing entries are written as black.
        for (size_t i = 0; i < (size_t(1) << exponent); ++i) {
            uint32_t c = i < colors.size() ? colors[i] : 0;
            bytes_.push_back(uint8_t(c >> 16));
            bytes_.push_back(uint8_t(c >> 8));
            bytes_.push_back(uint8_t(c));
        }
    }
    void sub_blocks(const std::vector<uint8_t>& data, bool terminate)
    {
        // A length byte reaches 255 at most: 600 bytes become blocks of 255, 255 and 90. Empty
        // data writes no block, only the terminator if asked.
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t n = data.size() - at < 255 ? data.size() - at : 255;
            bytes_.push_back(uint8_t(n));
            bytes_.insert(bytes_.end(), data.begin() + at, data.begin() + at + n);
        }
        if (terminate) bytes_.push_back(0);
    }

    std::vector<uint8_t> bytes_;
};
