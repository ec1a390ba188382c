// A picture file for the tests that show one (the About picture): a 24-bit
// BMP of one colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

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
