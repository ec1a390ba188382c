// Picture files of one colour for the tests that show one: a BMP (the
// About picture) and an icon.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// A 24-bit BMP.
inline std::vector<uint8_t> SolidBmp(int width, int height, COLORREF color)
{
    const int row = (width * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + size_t(row) * height);
    auto* head = reinterpret_cast<BITMAPFILEHEADER*>(file.data());
    head->bfType = 0x4D42;
    head->bfSize = DWORD(file.size());
    head->bfOffBits = 54;
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(file.data() + 14);
    info->biSize = 40;
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &file[54 + size_t(y) * row + size_t(x) * 3];
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
        }
    return file;
}

// A 16 x 16 icon file of one image with opaque 32-bit pixels.
inline std::vector<uint8_t> SolidIcon(COLORREF color)
{
    std::vector<uint8_t> file;
    auto u16 = [&](uint32_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
    u16(0), u16(1), u16(1);  // an icon directory of one image
    file.insert(file.end(), {16, 16, 0, 0}), u16(1), u16(32), u32(image), u32(22);
    // The image's header: twice the height for the pixels and the AND mask.
    u32(40), u32(16), u32(32), u16(1), u16(32), u32(0), u32(pixels), u32(0), u32(0), u32(0), u32(0);
    const uint8_t pixel[4] = {GetBValue(color), GetGValue(color), GetRValue(color), 255};
    for (int i = 0; i < 16 * 16; i++) file.insert(file.end(), pixel, pixel + 4);
    file.insert(file.end(), mask, 0);  // every pixel drawn
    return file;
}
