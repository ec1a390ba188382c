/*
 * Edits the picture of an ImageData in place. The adjust filters go through for_each_color, which
 * alters 24-bit pixels or, for palette pictures, just the colour table. Filters that move pixels
 * first widen 1- and 4-bit rows to whole bytes, then swap within the block or build a new one
 * through remap. Blurring, sharpening and embossing accept 24 bits only. Where new blocks are
 * needed they are allocated and filled before the old ones are freed, so running out of memory
 * leaves a usable picture.
 */
#include "objects/media/image/image_filters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A snapshot of the header's sizes. Unpacking changes bit_count and row_size, so take a new one
// after it; width and height stay the same.
struct Geometry {
    int width;
    int height;  // rows in memory
    int bit_count;
    size_t row_size;
};

Geometry geometry_of(const ImageData& image)
{
    const DibHeader& h = *image.info();
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    int width = h.biWidth < 0 ? 0 : h.biWidth;
    return {width, height, h.biBitCount, DibRowSize(width, h.biBitCount)};
}

uint8_t* row_at(const ImageData& image, const Geometry& g, int y)
{
    return static_cast<uint8_t*>(image.bits) + size_t(y) * g.row_size;
}

uint8_t clamp_byte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void replace_bits(ImageData& image, void* bits)
{
    std::free(image.bits);
    image.bits = bits;
}

void replace_header(ImageData& image, void* header)
{
    std::free(image.header);
    image.header = header;
}

// False for a header whose pixel rows could not be in this process's memory
// (one from outside claiming a huge width): such a picture is left alone.
bool addressable(const ImageData& image)
{
    const DibHeader& h = *image.info();
    return !h.biWidth || !h.biHeight || !h.biBitCount || DibPixelBytes(h);
}

// The colour index of pixel x of a 1-, 4- or 8-bit row.
int palette_pixel(const uint8_t* row, int x, int bit_count)
{
    // The leftmost pixel sits in the highest bits. For 1 bit, x = 10 reads byte 1 shifted right by
    // 7 - 2 = 5; for 4 bits, x = 5 is odd and reads the low half of byte 2.
    switch (bit_count) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default: return row[x];
    }
}

// Applies change to every channel triple: each 24-bit pixel, or each table
// entry of a picture of 8 bits or fewer. False for other bit counts.
template <class Change>
bool for_each_color(ImageData& image, Change change)
{
    if (!addressable(image)) return false;
    Geometry g = geometry_of(image);
    if (g.bit_count == 24) {
        for (int y = 0; y < g.height; ++y) {
            uint8_t* p = row_at(image, g, y);
            // Pixels are stored blue, green, red, so the bytes are passed in reverse to give
            // change its red, green, blue order.
            for (int x = 0; x < g.width; ++x, p += 3) change(p[2], p[1], p[0]);
        }
        return true;
    }
    uint32_t entries = DibPaletteSize(g.bit_count);
    if (!entries) return false;
    uint8_t* table = DibColorTable(image.header);
    for (uint32_t i = 0; i < entries; ++i) change(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    return true;
}

// 8 or 24 bits after unpacking; the pixel size in bytes, or 0.
int unpacked_pixel_size(ImageData& image)
{
    // This may convert the picture even if the caller fails later; the colours stay the same, only
    // the storage is wider. 16- and 32-bit pictures pass the unpacking untouched and get 0 here.
    if (!UnpackTo8Bits(image)) return 0;
    int bit_count = image.info()->biBitCount;
    return bit_count == 8 || bit_count == 24 ? bit_count / 8 : 0;
}

// New pixel block of the given size; each pixel copied from the old one
// that source(new row, new column, &old row, &old column) names.
template <class Source>
bool remap(ImageData& image, int pixel_size, int new_width, int new_height, Source source)
{
    // Taken before the header changes, since the old rows are read with the old sizes. source must
    // stay within them, as oi and oj are not checked here.
    Geometry old = geometry_of(image);
    size_t new_row_size = 0;
    uint8_t* bits = static_cast<uint8_t*>(DibAllocRows(new_width, new_height, old.bit_count, &new_row_size));
    if (!bits) return false;
    for (int i = 0; i < new_height; ++i) {
        uint8_t* out = bits + size_t(i) * new_row_size;
        for (int j = 0; j < new_width; ++j) {
            int oi, oj;
            source(i, j, oi, oj);
            std::memcpy(out + size_t(j) * pixel_size, row_at(image, old, oi) + size_t(oj) * pixel_size, pixel_size);
        }
    }
    replace_bits(image, bits);
    image.info()->biWidth = new_width;
    image.info()->biHeight = new_height;
    image.info()->biSizeImage = 0;
    return true;
}

// A 3 x 3 convolution of the interior pixels of a 24-bit picture.
bool convolve(ImageData& image, const int (&kernel)[3][3], float factor)
{
    Geometry g = geometry_of(image);
    if (g.bit_count != 24 || !addressable(image)) return false;
    size_t bytes = g.row_size * size_t(g.height);
    if (bytes > kMaxPictureBytes) return false;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!out) return false;
    // Sums read the old block while results go to the copy, so no pixel sees a filtered neighbour.
    // The copy also supplies the outermost rows and columns, which the loops skip because they
    // lack a full 3 x 3 surround.
    std::memcpy(out, image.bits, bytes);
    for (int y = 1; y < g.height - 1; ++y)
        for (int x = 1; x < g.width - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const uint8_t* row = row_at(image, g, y + dy);
                    for (int dx = -1; dx <= 1; ++dx) sum += kernel[dy + 1][dx + 1] * row[(x + dx) * 3 + c];
                }
                float v = factor * float(sum);
                out[size_t(y) * g.row_size + size_t(x) * 3 + c] = v < 0.0f ? 0 : v > 255.0f ? 255 : uint8_t(v);
            }
    replace_bits(image, out);
    return true;
}

double hue_to_rgb(double m1, double m2, double t)
{
    // Hue is a circle, so t is brought back by one turn. The curve then rises from m1 to m2 over
    // the first sixth, stays at m2 until one half, falls back by two thirds and rests at m1.
    if (t < 0) t += 1;
    else if (t > 1) t -= 1;
    if (6 * t < 1) return m1 + (m2 - m1) * t * 6;
    if (2 * t < 1) return m2;
    if (3 * t < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6;
    return m1;
}

// The weights add up to 100, so white stays 255; pure green gives 255 * 59 / 100 = 150.
int gray_value(int blue, int green, int red) { return (green * 59 + red * 30 + blue * 11) / 100; }

}  // namespace

bool UnpackTo8Bits(ImageData& image)
{
    if (!addressable(image)) return false;
    Geometry g = geometry_of(image);
    // Pictures of 8 bits or more need no unpacking and count as done, so true does not mean the
    // result has 8 bits.
    if (g.bit_count >= 8) return true;
    if (g.bit_count != 1 && g.bit_count != 4) return false;
    void* header = DibAllocHeader(256);
    size_t row_size = 0;
    uint8_t* bits = static_cast<uint8_t*>(DibAllocRows(g.width, g.height, 8, &row_size));
    if (!header || !bits) {
        std::free(header);
        std::free(bits);
        return false;
    }
    std::memcpy(header, image.header, sizeof(DibHeader) + 4 * DibPaletteSize(g.bit_count));
    DibInfo(header)->biBitCount = 8;
    DibInfo(header)->biSizeImage = 0;
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* in = row_at(image, g, y);
        uint8_t* out = bits + size_t(y) * row_size;
        for (int x = 0; x < g.width; ++x) out[x] = uint8_t(palette_pixel(in, x, g.bit_count));
    }
    replace_header(image, header);
    replace_bits(image, bits);
    return true;
}

bool FilterMirror(ImageData& image)
{
    if (!UnpackTo8Bits(image)) return false;
    Geometry g = geometry_of(image);
    if (g.bit_count != 8 && g.bit_count != 24) return true;
    int size = g.bit_count / 8;
    for (int y = 0; y < g.height; ++y) {
        uint8_t* row = row_at(image, g, y);
        // Stops at half the width, as going on would swap the pairs back. With width 5, columns 0
        // and 4, then 1 and 3, change places and column 2 stays.
        for (int x = 0; x < g.width / 2; ++x) {
            uint8_t* a = row + size_t(x) * size;
            uint8_t* b = row + size_t(g.width - 1 - x) * size;
            for (int k = 0; k < size; ++k) {
                uint8_t t = a[k];
                a[k] = b[k];
                b[k] = t;
            }
        }
    }
    return true;
}

bool FilterFlip(ImageData& image)
{
    if (!UnpackTo8Bits(image)) return false;
    Geometry g = geometry_of(image);
    for (int i = 0; i < g.height / 2; ++i) {
        uint8_t* a = row_at(image, g, i);
        uint8_t* b = row_at(image, g, g.height - 1 - i);
        for (size_t k = 0; k < g.row_size; ++k) {
            uint8_t t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
    return true;
}

bool FilterRotate90(ImageData& image)
{
    int size = unpacked_pixel_size(image);
    if (!size) return false;
    Geometry g = geometry_of(image);
    // Old memory row i, column j goes to new row width - 1 - j, column i.
    return remap(image, size, g.height, g.width, [&](int i, int j, int& oi, int& oj) {
        // In a picture 3 wide and 2 high, new pixel (0, 0) comes from old row 0, column 2.
        oi = j;
        oj = g.width - 1 - i;
    });
}

bool FilterRotate270(ImageData& image)
{
    int size = unpacked_pixel_size(image);
    if (!size) return false;
    Geometry g = geometry_of(image);
    // Old memory row i, column j goes to new row j, column height - 1 - i.
    return remap(image, size, g.height, g.width, [&](int i, int j, int& oi, int& oj) {
        oi = g.height - 1 - j;
        oj = i;
    });
}

bool FilterZoom(ImageData& image, int new_width, int new_height)
{
    if (new_width <= 0 || new_height <= 0) return false;
    int size = unpacked_pixel_size(image);
    if (!size) return false;
    Geometry g = geometry_of(image);
    if (!g.width || !g.height) return false;
    long double row_scale = (long double)new_height / g.height;
    // column_scale is old over new while row_scale is new over old, hence the multiply for columns
    // and the divide for rows. From 4 columns to 8 it is 0.5, so new column 5 gives 2.5 and copies
    // old column 2.
    long double column_scale = 1.0L / ((long double)new_width / g.width);
    return remap(image, size, new_width, new_height, [&](int i, int j, int& oi, int& oj) {
        long double r = i / row_scale;
        long double c = column_scale * j;
        oi = r >= g.height - 1 ? g.height - 1 : int(r);
        oj = c >= g.width - 1 ? g.width - 1 : int(c);
    });
}

bool FilterAdjustRgb(ImageData& image, int red, int green, int blue)
{
    return for_each_color(image, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        // A channel at 0 stays 0 whatever the amount. With red = 40, 230 becomes 255 by clamping
        // and 0 is left alone; the 64-bit sum cannot overflow.
        if (r) r = clamp_byte(int64_t(r) + red);
        if (g) g = clamp_byte(int64_t(g) + green);
        if (b) b = clamp_byte(int64_t(b) + blue);
    });
}

bool FilterAdjustBrightness(ImageData& image, int delta)
{
    return for_each_color(image, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        r = clamp_byte(int64_t(r) + delta);
        g = clamp_byte(int64_t(g) + delta);
        b = clamp_byte(int64_t(b) + delta);
    });
}

bool FilterAdjustBrightness(ImageData& image, float factor)
{
    if (std::isnan(factor)) return false;  // no factor at all: the picture stays
    float scaled = factor * 128.0f;
    // The factor becomes a count of 128ths, limited first because casting a float beyond int's
    // range is undefined. A factor of 1.5 gives c = 192, and a channel of 100 becomes 192 * 100 /
    // 128 = 150.
    int c = scaled >= 2147483647.0f ? 2147483647 : scaled <= -2147483647.0f ? -2147483647 : int(scaled);
    auto apply = [c](uint8_t& v) { v = clamp_byte(int64_t(c) * v / 128); };
    return for_each_color(image, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        apply(r);
        apply(g);
        apply(b);
    });
}

bool FilterAdjustContrast(ImageData& image, int percent)
{
    // Distances from the middle value 128 are scaled in 128ths. At 150 percent a is 192, so 168
    // goes to 40 * 192 / 128 + 128 = 188 and 88 goes to 68; at 0 percent the channels become 128.
    int64_t a = int64_t(percent) * 128 / 100;
    auto apply = [a](uint8_t& v) {
        int64_t t = a * (int(v) - 128) / 128;
        int64_t out = t < 127 ? t + 128 : 255;
        v = out <= 0 ? 0 : uint8_t(out);
    };
    return for_each_color(image, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        apply(r);
        apply(g);
        apply(b);
    });
}

// The outputs come as hue, saturation, lightness, whereas HslToRgb takes hue, lightness,
// saturation; all are doubles, so a swapped call still compiles.
void RgbToHsl(int red, int green, int blue, double& hue, double& saturation, double& lightness)
{
    double r = red * (1.0 / 255), g = green * (1.0 / 255), b = blue * (1.0 / 255);
    double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    lightness = (mx + mn) / 2;
    // A gray has no hue, and going on would divide by d = 0.
    if (mx == mn) {
        saturation = 0;
        hue = 0;
        return;
    }
    double d = mx - mn;
    saturation = lightness < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // Hue is counted in sixths of a turn: around 0 when red is largest, around 2 for green, around
    // 4 for blue. Pure blue gives 0 / 1 + 4 = 4, which is scaled to 4 / 6. Reds with more blue
    // than green come out negative and wrap to the end of the circle.
    if (r == mx) hue = (g - b) / d;
    else if (g != mx) hue = (r - g) / d + 4;
    else hue = (b - r) / d + 2;
    hue *= 0.16666666666666666;
    if (hue < 0) hue += 1;
}

void HslToRgb(double hue, double lightness, double saturation, int& red, int& green, int& blue)
{
    auto to_byte = [](double v) {
        double scaled = v * 255;
        return scaled <= 0 ? 0 : scaled >= 255 ? 255 : int(scaled);
    };
    if (saturation == 0) {
        red = green = blue = to_byte(lightness);
        return;
    }
    // m2 and m1 are the highest and lowest channel values, placed evenly around lightness, and the
    // three channels read the same curve a third of a turn apart.
    double m2 = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    double m1 = 2 * lightness - m2;
    red = to_byte(hue_to_rgb(m1, m2, hue + 1.0 / 3));
    green = to_byte(hue_to_rgb(m1, m2, hue));
    blue = to_byte(hue_to_rgb(m1, m2, hue - 1.0 / 3));
}

bool FilterAdjustHs(ImageData& image, int hue_percent, int saturation_percent)
{
    // Percentages become 128ths, and hue is multiplied, not shifted: at 50 percent blue at 4 / 6
    // moves to 2 / 6, which is green, while pure red at 0 stays. Grays have saturation 0 and keep
    // it at any percentage.
    double hf = double(int64_t(hue_percent) * 128 / 100);
    double sf = double(int64_t(saturation_percent) * 128 / 100);
    return for_each_color(image, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        double h, s, l;
        RgbToHsl(r, g, b, h, s, l);
        int nr, ng, nb;
        HslToRgb(hf * h / 128, l, sf * s / 128, nr, ng, nb);
        r = uint8_t(nr);
        g = uint8_t(ng);
        b = uint8_t(nb);
    });
}

bool FilterInvert(ImageData& image)
{
    if (!addressable(image)) return false;
    Geometry g = geometry_of(image);
    if (g.bit_count == 24) {
        for (int y = 0; y < g.height; ++y) {
            uint8_t* p = row_at(image, g, y);
            for (size_t k = 0; k < size_t(g.width) * 3; ++k) p[k] = uint8_t(255 - p[k]);
        }
        return true;
    }
    uint32_t entries = DibPaletteSize(g.bit_count);
    if (!entries) return false;
    uint8_t* table = DibColorTable(image.header);
    for (uint32_t k = 0; k < entries * 4; ++k) table[k] = uint8_t(~table[k]);
    return true;
}

bool FilterBlur(ImageData& image)
{
    static const int kernel[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    return convolve(image, kernel, 0.11111111f);
}

bool FilterBlurGauss(ImageData& image)
{
    static const int kernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    return convolve(image, kernel, 1.0f / 16);
}

bool FilterSharpen(ImageData& image)
{
    static const int kernel[3][3] = {{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}};
    return convolve(image, kernel, 1.0f);
}

bool FilterEmboss(ImageData& image, int strength)
{
    Geometry g = geometry_of(image);
    if (g.bit_count != 24 || !addressable(image)) return false;
    for (int y = 0; y < g.height; ++y) {
        uint8_t* p = row_at(image, g, y);
        for (int x = 0; x + 1 < g.width; ++x) {
            uint8_t* a = p + size_t(x) * 3;
            // Each pixel is compared with its right neighbour, which still holds its old colour
            // because x runs upward. Channel sums of 300 and 150 give e = 50, so strength 1 stores
            // 178; equal pixels give 128.
            int e = ((a[0] + a[1] + a[2]) - (a[3] + a[4] + a[5])) / 3;
            uint8_t c = clamp_byte(int64_t(strength) * e + 128);
            a[0] = a[1] = a[2] = c;
        }
        // The last column has no right neighbour and gets the value of a flat area.
        if (g.width > 0) std::memset(p + size_t(g.width - 1) * 3, 128, 3);
    }
    return true;
}

bool FilterTo24Bits(ImageData& image)
{
    if (!addressable(image)) return false;
    Geometry g = geometry_of(image);
    if (g.bit_count == 24) return true;
    if (!DibPaletteSize(g.bit_count)) return false;
    void* header = DibAllocHeader(0);
    size_t row_size = 0;
    uint8_t* bits = static_cast<uint8_t*>(DibAllocRows(g.width, g.height, 24, &row_size));
    if (!header || !bits) {
        std::free(header);
        std::free(bits);
        return false;
    }
    std::memcpy(header, image.header, sizeof(DibHeader));
    DibInfo(header)->biBitCount = 24;
    DibInfo(header)->biClrUsed = 0;
    DibInfo(header)->biClrImportant = 0;
    DibInfo(header)->biSizeImage = 0;
    // The table lives in the old header, so that header must not be replaced until the loop is
    // over.
    const uint8_t* table = DibColorTable(image.header);
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* in = row_at(image, g, y);
        uint8_t* out = bits + size_t(y) * row_size;
        for (int x = 0; x < g.width; ++x) std::memcpy(out + size_t(x) * 3, table + 4 * palette_pixel(in, x, g.bit_count), 3);
    }
    replace_header(image, header);
    replace_bits(image, bits);
    return true;
}

bool FilterToGray(ImageData& image)
{
    int size = unpacked_pixel_size(image);
    if (!size) return false;
    Geometry g = geometry_of(image);
    if (size == 3) {
        for (int y = 0; y < g.height; ++y) {
            uint8_t* p = row_at(image, g, y);
            for (int x = 0; x < g.width; ++x, p += 3) p[0] = p[1] = p[2] = uint8_t(gray_value(p[0], p[1], p[2]));
        }
        return true;
    }
    uint8_t* table = DibColorTable(image.header);
    uint8_t gray[256];
    // The levels are worked out before the table is overwritten. If entry 7 is pure green, gray[7]
    // is 150, pixels of 7 become 150 and entry 150 becomes (150, 150, 150).
    for (int i = 0; i < 256; ++i) gray[i] = uint8_t(gray_value(table[4 * i], table[4 * i + 1], table[4 * i + 2]));
    for (int y = 0; y < g.height; ++y) {
        uint8_t* p = row_at(image, g, y);
        for (int x = 0; x < g.width; ++x) p[x] = gray[p[x]];
    }
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
        table[4 * i + 3] = 0;
    }
    // Every pixel is now its own gray level, so the whole ramp is in use.
    image.info()->biClrUsed = 0;
    image.info()->biClrImportant = 0;
    return true;
}

bool FilterCrop(ImageData& image, int x, int y, int width, int height)
{
    Geometry g = geometry_of(image);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= g.width || y >= g.height) return false;
    if (width <= 1 || height <= 1) return false;
    if (int64_t(x) + width >= g.width) width = g.width - x;
    if (int64_t(y) + height >= g.height) height = g.height - y;
    int size = unpacked_pixel_size(image);
    if (!size) return false;
    // Row r from the top of the new picture is old row y + r from the top.
    return remap(image, size, width, height, [&](int i, int j, int& oi, int& oj) {
        // Memory rows run from the bottom up while y counts from the top. For an old height of
        // 100, y = 10 and height = 20, new row 0 has r = 19 and reads old row 99 - 29 = 70.
        int r = height - 1 - i;
        oi = g.height - 1 - (y + r);
        oj = x + j;
    });
}
