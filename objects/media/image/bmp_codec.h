// The BMP codec: reads every common BMP form (core and info headers, 1 to
// 32 bits, RLE4 and RLE8, bitfields, top-down files) into a bottom-up
// picture of 1, 4, 8 or 24 bits, and writes pictures as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/media/image/image_codec.h"

class CBmpCodec : public CImageCodec {
public:
    int Load(const std::string& path, void** header, void** bits, uint32_t background, int p5, int p6) override;
    int Save(const std::string& path, const void* header, const void* bits, int quality) override;
};

// 1 with both blocks made, or 0 with both null. The clipboard paste reads
// BMP files through this as well.
int ReadBmpFile(const std::string& path, void** header, void** bits);
int ReadBmpData(const uint8_t* data, size_t size, void** header, void** bits);

// A row of 16- or 32-bit pixels to B, G, R bytes by the red, green and blue masks.
void ConvertBitfieldRow(const uint8_t* row, uint8_t* out, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask,
                        int pixels, int bits);
// Run-length pixel data into a zeroed block of height rows; false when the
// data ends inside a code or a run.
bool DecodeBmpRle8(const uint8_t* data, size_t size, uint8_t* block, size_t row_size, int height);
bool DecodeBmpRle4(const uint8_t* data, size_t size, uint8_t* block, size_t row_size, int height);
