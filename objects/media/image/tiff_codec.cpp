#include "objects/media/image/tiff_codec.h"

#include <cstdlib>

#include <tiffio.h>

#include "objects/media/image/codec_io.h"
#include "objects/media/image/dib.h"

namespace {

// The library reports problems through handlers; the codecs write nothing.
TIFF* open_quietly(const std::string& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return TIFFOpen(path.c_str(), "r");
}

}  // namespace

int CTiffCodec::Load(const std::string& path, void** header, void** bits, uint32_t, int p5, int)
{
    *header = nullptr;
    *bits = nullptr;
    TIFF* tiff = open_quietly(path);
    if (!tiff) return 0;
    if (p5 < 0 || !TIFFSetDirectory(tiff, tdir_t(p5))) {
        TIFFClose(tiff);
        return 0;
    }
    uint32_t w = 0, h = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    bool turned = orientation >= 5 && orientation <= 8;
    uint32_t width = orientation >= 1 && orientation <= 8 ? (turned ? h : w) : 0;
    uint32_t height = orientation >= 1 && orientation <= 8 ? (turned ? w : h) : 0;
    size_t row_size = 0, raster_row = 0;
    uint32_t* raster = static_cast<uint32_t*>(DibAllocRows(w, h, 32, &raster_row));
    *header = DibAllocHeader(0);
    *bits = DibAllocRows(width, height, 24, &row_size);
    if (!raster || !*header || !*bits || width > INT32_MAX || height > INT32_MAX ||
        !TIFFReadRGBAImage(tiff, w, h, raster, 1)) {
        std::free(raster);
        TIFFClose(tiff);
        return FailLoad(header, bits);
    }
    DibHeader* dib = DibInfo(*header);
    dib->biSize = sizeof(DibHeader);
    dib->biWidth = int32_t(width);
    dib->biHeight = int32_t(height);
    dib->biPlanes = 1;
    dib->biBitCount = 24;
    // The library's RGBA reader delivers the raster bottom row first, as the
    // picture keeps it, and has already undone the flips of every
    // orientation, treating 5 to 8 as 1 to 4. What it leaves is the
    // transposition of 5 to 8: each picture row (from the bottom) is a raster
    // column, for 5 and 7 from the right with its pixels from the raster's
    // top, for 6 and 8 from the left with its pixels from the bottom.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = static_cast<uint8_t*>(*bits) + size_t(y) * row_size;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t r = y, c = x;
            if (orientation == 5 || orientation == 7) r = h - 1 - x, c = w - 1 - y;
            else if (orientation == 6 || orientation == 8) r = x, c = y;
            uint32_t v = raster[size_t(r) * w + c];
            out[3 * x] = uint8_t(v >> 16);
            out[3 * x + 1] = uint8_t(v >> 8);
            out[3 * x + 2] = uint8_t(v);
        }
    }
    std::free(raster);
    TIFFClose(tiff);
    return 1;
}

int CTiffCodec::GetFrameCount(const std::string& path)
{
    TIFF* tiff = open_quietly(path);
    if (!tiff) return 0;
    int count = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);
    return count;
}
