// GIF files rebuilt to the bytes an independent encoder wrote from the
// patterns in gif_decoder_test.cpp (6 x 5 of four colours, 16 x 16 of eight,
// 3 x 10 interlaced, the 6 x 5 with green transparent, and both 6 x 5 and
// 3 x 10 as two frames of one file). The LZW data stands as the encoder
// packed it; GifBuilder writes the blocks around it.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/media/image/tests/gif_builder.h"

inline GifBuilder::Image fixture_gif_image(uint16_t width, uint16_t height, int min_code_size,
                                           const std::vector<uint8_t>& data, bool interlaced = false)
{
    return GifBuilder::Image{0, 0, width, height, interlaced, {}, min_code_size, data};
}

// A graphic control extension with the given packed flags and nothing else.
static const std::vector<uint8_t> kGifPlainControl{0x00, 0x00, 0x00, 0x00};
static const std::vector<uint8_t> kGifKeepFrameControl{0x04, 0x00, 0x00, 0x00};

// The 6 x 5 pattern (x + 2y) % 4 on red, green, blue, white.
static const std::vector<uint32_t> kGifFourColours{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
static const std::vector<uint8_t> kGifSmallPatternData{0x44, 0x34, 0x86, 0x9a, 0xd7, 0xeb, 0x98, 0x29};

static const std::vector<uint8_t> kSmall87 = GifBuilder(6, 5, kGifFourColours, "GIF87a", 3)
                                                 .image(fixture_gif_image(6, 5, 2, kGifSmallPatternData))
                                                 .finish();

static const std::vector<uint8_t> kPattern89 =
    GifBuilder(16, 16, {0x000000, 0xFF0000, 0x804020, 0x00FF00, 0xFFFF00, 0x0000FF, 0x00FFFF, 0xFFFFFF}, "GIF89a", 7)
        .extension(0xF9, kGifPlainControl)
        .image(fixture_gif_image(
            16, 16, 3,
            {0x18, 0x03, 0xa3, 0xec, 0x6d, 0x8d, 0x43, 0x86, 0x10, 0x83, 0x1c, 0x6a, 0xb1, 0x36, 0x83, 0x41,
             0x80, 0x22, 0x39, 0x86, 0x95, 0xc6, 0x5d, 0xd9, 0x56, 0x5d, 0x8f, 0x04, 0xcd, 0x16, 0x41, 0x08,
             0xc7, 0x30, 0x09, 0x36, 0xae, 0x1f, 0x85, 0x41, 0x81, 0x10, 0x1c, 0x16, 0x89, 0x42, 0xdb, 0x2d,
             0xb7, 0xeb, 0x31, 0x0f, 0x02, 0x5a, 0x6c, 0x3a, 0x79, 0x79, 0x5c, 0x9d, 0x96, 0x69, 0x8b, 0x32,
             0xb5, 0x56, 0x57, 0x30, 0x55, 0x1a, 0xe1, 0x2d, 0x7f, 0x66, 0xdf, 0xe4, 0xc8, 0x4e, 0x1e, 0x9d,
             0x68, 0xf8, 0x2e, 0x01}))
        .finish();

static const std::vector<uint8_t> kTallInterlaced =
    GifBuilder(3, 10, kGifFourColours, "GIF89a", 3)
        .extension(0xF9, kGifPlainControl)
        .image(fixture_gif_image(3, 10, 2, {0x84, 0x7f, 0xa2, 0x1b, 0x3d, 0xdf, 0xc2, 0x1b, 0xb1, 0x00}, true))
        .finish();

// Red, blue, white and the padding entry: the green pixels take index 3.
static const std::vector<uint8_t> kTransparent =
    GifBuilder(6, 5, {0xFF0000, 0x0000FF, 0xFFFFFF}, "GIF89a", 2)
        .transparency(3)
        .image(fixture_gif_image(6, 5, 2, {0xc4, 0x22, 0x86, 0x9a, 0xd7, 0xeb, 0x98, 0x29}))
        .finish();

static const std::vector<uint8_t> kTwoFrames =
    GifBuilder(6, 5, kGifFourColours, "GIF89a", 3)
        .extension(0xF9, kGifKeepFrameControl)
        .loop(0)
        .image(fixture_gif_image(6, 5, 2, kGifSmallPatternData))
        .extension(0xF9, kGifKeepFrameControl)
        .image(fixture_gif_image(3, 10, 2, {0x84, 0x83, 0xa2, 0xc3, 0x06, 0x18, 0x94, 0x60, 0xc3, 0xc1, 0x02}))
        .finish();
