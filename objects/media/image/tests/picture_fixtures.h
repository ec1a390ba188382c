// Small pictures for the filter and class tests, written top row first the
// way one looks at them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/media/image/image_data.h"

// A picture that frees its blocks, as the Image object's delete would.
struct TestPicture {
    ImageData data{nullptr, nullptr};

    TestPicture() = default;
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;
    ~TestPicture()
    {
        std::free(data.header);
        std::free(data.bits);
    }

    const DibHeader& info() const { return *data.info(); }
    int width() const { return info().biWidth; }
    int height() const { return info().biHeight; }
    size_t row_size() const { return DibRowSize(width(), info().biBitCount); }
    const uint8_t* memory_row(int y) const { return static_cast<const uint8_t*>(data.bits) + y * row_size(); }
    const uint8_t* top_row(int y) const { return memory_row(height() - 1 - y); }

    // Pixel (x, y from the top) of a 24-bit picture as 0x00RRGGBB.
    uint32_t rgb(int x, int y) const
    {
        const uint8_t* p = top_row(y) + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // The colour index of pixel (x, y from the top) of an 8-bit picture.
    int index(int x, int y) const { return top_row(y)[x]; }
    // Table entry i as 0x00RRGGBB.
    uint32_t entry(int i) const
    {
        const uint8_t* e = DibColorTable(data.header) + 4 * i;
        return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
};

// A 24-bit picture from 0x00RRGGBB values, rows from the top.
inline void make_rgb(TestPicture& picture, int width, int height, const std::vector<uint32_t>& pixels)
{
    picture.data.header = DibAllocHeader(0);
    DibHeader* info = picture.data.info();
    *info = DibHeader{40, width, height, 1, 24, kDibRgb, 0, 0, 0, 0, 0};
    size_t row = DibRowSize(width, 24);
    uint8_t* bits = static_cast<uint8_t*>(std::calloc(row * height + 1, 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixels[size_t(y) * width + x];
            uint8_t* p = bits + (height - 1 - y) * row + 3 * x;
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    picture.data.bits = bits;
}

// A 1-, 4- or 8-bit picture from colour indexes and its table (0x00RRGGBB).
inline void make_indexed(TestPicture& picture, int bit_count, int width, int height, const std::vector<int>& pixels,
                         const std::vector<uint32_t>& table)
{
    picture.data.header = DibAllocHeader(DibPaletteSize(bit_count));
    DibHeader* info = picture.data.info();
    *info = DibHeader{40, width, height, 1, uint16_t(bit_count), kDibRgb, 0, 0, 0, 0, 0};
    uint8_t* entries = DibColorTable(picture.data.header);
    for (size_t i = 0; i < table.size() && i < DibPaletteSize(bit_count); ++i) {
        entries[4 * i] = uint8_t(table[i]);
        entries[4 * i + 1] = uint8_t(table[i] >> 8);
        entries[4 * i + 2] = uint8_t(table[i] >> 16);
    }
    size_t row = DibRowSize(width, bit_count);
    uint8_t* bits = static_cast<uint8_t*>(std::calloc(row * height + 1, 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = pixels[size_t(y) * width + x];
            uint8_t* line = bits + (height - 1 - y) * row;
            if (bit_count == 8) line[x] = uint8_t(v);
            else if (bit_count == 4) line[x / 2] |= uint8_t(x % 2 ? v : v << 4);
            else line[x / 8] |= uint8_t(v << (7 - x % 8));
        }
    picture.data.bits = bits;
}
