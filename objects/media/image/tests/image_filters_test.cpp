/*
 * Runs the picture filters on tiny pictures built in memory and compares the results with values
 * worked out by hand. The filters change an ImageData in place and return whether they succeeded,
 * so most tests keep a table of names, function pointers and expected results and start from a new
 * picture for each case. Both 24-bit pixels and palette pictures are covered, along with refusals,
 * after which the picture must be as it was before.
 */
#include "objects/media/image/image_filters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objects/media/image/tests/picture_fixtures.h"

namespace {

const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// Lists the colours row by row from the top left, so an expected list reads like the picture
// itself. It is for 24-bit pictures; indexes_of does the same for palette ones.
std::vector<uint32_t> pixels_of(const TestPicture& p)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) out.push_back(p.rgb(x, y));
    return out;
}

std::vector<int> indexes_of(const TestPicture& p)
{
    std::vector<int> out;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) out.push_back(p.index(x, y));
    return out;
}

}  // namespace

TEST(ImageFilters, GeometryOfTwentyFourBitPictures)
{
    // 3 x 2:  R G B
    //         W K R
    const std::vector<uint32_t> source{R, G, B, W, K, R};
    // Lambdas without captures convert to the plain function pointer, so filters that take
    // arguments fit in the same table. A clockwise quarter turn reads each column from the bottom
    // up: the first column, red over white, becomes the top row white, red. Crop counts y from the
    // top and trims its box to the picture, so asking for 5 rows from row 1 of 2 leaves one.
    struct Case {
        const char* name;
        bool (*apply)(ImageData&);
        int width, height;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"mirror", FilterMirror, 3, 2, {B, G, R, R, K, W}},
        {"flip", FilterFlip, 3, 2, {W, K, R, R, G, B}},
        {"rotate90", FilterRotate90, 2, 3, {W, R, K, G, R, B}},
        {"rotate270", FilterRotate270, 2, 3, {B, R, G, K, R, W}},
        {"zoom x2", [](ImageData& d) { return FilterZoom(d, 6, 4); }, 6, 4,
         {R, R, G, G, B, B, R, R, G, G, B, B, W, W, K, K, R, R, W, W, K, K, R, R}},
        {"crop 1,0,2,2", [](ImageData& d) { return FilterCrop(d, 1, 0, 2, 2); }, 2, 2, {G, B, K, R}},
        {"crop from below the top", [](ImageData& d) { return FilterCrop(d, 0, 1, 2, 5); }, 2, 1, {W, K}},
        {"crop past the corner", [](ImageData& d) { return FilterCrop(d, -5, -5, 10, 10); }, 3, 2, source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        make_rgb(picture, 3, 2, source);
        ASSERT_TRUE(c.apply(picture.data));
        ASSERT_EQ(picture.width(), c.width);
        ASSERT_EQ(picture.height(), c.height);
        EXPECT_EQ(pixels_of(picture), c.expected);
    }
}

TEST(ImageFilters, CropRefusesSlivers)
{
    TestPicture picture;
    make_rgb(picture, 4, 4, std::vector<uint32_t>(16, R));
    // The first box is a single pixel wide. The second starts at column 4, just past the last
    // column, 3, so nothing of it lies inside.
    EXPECT_FALSE(FilterCrop(picture.data, 0, 0, 1, 5));
    EXPECT_FALSE(FilterCrop(picture.data, 4, 0, 2, 2));
    EXPECT_EQ(picture.width(), 4);
}

TEST(ImageFilters, PalettePicturesAreUnpackedFirst)
{
    // 1 bit, 10 x 2: the mirror gives an 8-bit picture with the same colours.
    std::vector<int> bits{1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    TestPicture picture;
    make_indexed(picture, 1, 10, 2, bits, {K, W});
    ASSERT_TRUE(FilterMirror(picture.data));
    EXPECT_EQ(picture.info().biBitCount, 8);
    EXPECT_EQ(picture.entry(0), K);
    EXPECT_EQ(picture.entry(1), W);
    std::vector<int> expected{1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(indexes_of(picture), expected);

    // 4 bits, rotated: nibbles in order, high one first.
    TestPicture nibbles;
    // The row 5, 10, 15 is stored as 0x5A 0xF0. A quarter turn makes it a column read from the top
    // in the same order; swapped nibbles would give 10, 5 first.
    make_indexed(nibbles, 4, 3, 1, {5, 10, 15}, {});
    ASSERT_TRUE(FilterRotate90(nibbles.data));
    EXPECT_EQ(indexes_of(nibbles), (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(nibbles.width(), 1);
}

TEST(ImageFilters, ColourFiltersOnPixelsAndTables)
{
    // The type of the brightness argument picks the overload: an int is added, a float multiplies.
    // Adding 16 also lifts a zero channel, while the RGB filter leaves zero channels at zero.
    // Contrast scales the distance from 128: at 200 percent 0x70 gives 128 - 2 x 16 = 0x60, and at
    // 0 everything becomes 0x80. Gray weights the channels: 100, 150, 200 give 140, where the
    // plain mean would be 150.
    struct Case {
        const char* name;
        bool (*apply)(ImageData&);
        uint32_t before, after;
    } cases[] = {
        {"rgb +10 leaves zero channels", [](ImageData& d) { return FilterAdjustRgb(d, 10, 0, 0); }, 0x0080F0, 0x0080F0},
        {"rgb clamps", [](ImageData& d) { return FilterAdjustRgb(d, 10, -200, 20); }, 0xF880F0, 0xFF00FF},
        {"brightness +", [](ImageData& d) { return FilterAdjustBrightness(d, 16); }, 0x00F810, 0x10FF20},
        {"brightness x1.5", [](ImageData& d) { return FilterAdjustBrightness(d, 1.5f); }, 0x1080F0, 0x18C0FF},
        {"brightness x-1", [](ImageData& d) { return FilterAdjustBrightness(d, -1.0f); }, 0x1080F0, 0x000000},
        {"contrast 100", [](ImageData& d) { return FilterAdjustContrast(d, 100); }, 0x00FF7F, 0x00FF7F},
        {"contrast 0", [](ImageData& d) { return FilterAdjustContrast(d, 0); }, 0x10FF70, 0x808080},
        {"contrast 200", [](ImageData& d) { return FilterAdjustContrast(d, 200); }, 0x70A0FF, 0x60C0FF},
        {"invert", FilterInvert, 0x10FF70, 0xEF008F},
        {"saturation 0", [](ImageData& d) { return FilterAdjustHs(d, 100, 0); }, 0xFF0000, 0x7F7F7F},
        {"hue 0 keeps saturation", [](ImageData& d) { return FilterAdjustHs(d, 0, 100); }, 0x00FF00, 0xFF0000},
        {"gray", FilterToGray, 0x6496C8, 0x8C8C8C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture rgb;
        make_rgb(rgb, 2, 1, {c.before, c.before});
        ASSERT_TRUE(c.apply(rgb.data));
        EXPECT_EQ(rgb.rgb(1, 0), c.after);
        // Gray rewrites the indexes as well as the table, so the check below that index 3 stays in
        // place would not hold for it.
        if (c.apply == FilterToGray) continue;  // gray has its own table rule
        TestPicture indexed;
        // On a palette picture the other filters must change the table entry and leave the pixel's
        // index alone.
        make_indexed(indexed, 8, 1, 1, {3}, {0, 0, 0, c.before});
        ASSERT_TRUE(c.apply(indexed.data));
        EXPECT_EQ(indexed.entry(3), c.after);
        EXPECT_EQ(indexed.index(0, 0), 3);
    }
}

TEST(ImageFilters, GrayOfAPalettePictureUsesTheGrayRamp)
{
    TestPicture picture;
    make_indexed(picture, 4, 2, 1, {1, 2}, {K, 0x6496C8, W});
    ASSERT_TRUE(FilterToGray(picture.data));
    EXPECT_EQ(picture.info().biBitCount, 8);
    // The new index is the gray level itself: entry 1, 0x6496C8, becomes index 0x8C, and white
    // becomes 0xFF. Entry i of the new table is gray i, so the old 4-bit table is gone.
    EXPECT_EQ(picture.index(0, 0), 0x8C);
    EXPECT_EQ(picture.index(1, 0), 0xFF);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(picture.entry(i), uint32_t(i * 0x010101)) << i;
}

TEST(ImageFilters, HueAndLightnessConversionsRoundTrip)
{
    // Black and white are included because all their channels are equal, which leaves the hue
    // without a meaning.
    for (uint32_t c : {R, G, B, W, K, 0x804020u, 0x2080C0u}) {
        double h, s, l;
        RgbToHsl(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF), h, s, l);
        int r, g, b;
        // The argument order differs between the two functions: RgbToHsl fills h, s, l, but
        // HslToRgb takes h, l, s.
        HslToRgb(h, l, s, r, g, b);
        EXPECT_NEAR(r, int(c >> 16), 1) << std::hex << c;
        EXPECT_NEAR(g, int(c >> 8 & 0xFF), 1) << std::hex << c;
        EXPECT_NEAR(b, int(c & 0xFF), 1) << std::hex << c;
    }
}

TEST(ImageFilters, ConvolutionsTouchOnlyInteriorPixels)
{
    TestPicture small;
    // In a 2 x 2 picture no pixel has neighbours on all sides, so the blur succeeds and changes
    // nothing.
    make_rgb(small, 2, 2, {R, G, B, W});
    ASSERT_TRUE(FilterBlur(small.data));
    EXPECT_EQ(pixels_of(small), (std::vector<uint32_t>{R, G, B, W}));

    // A white dot in the middle of black.
    std::vector<uint32_t> dot(9, K);
    dot[4] = W;
    // The centre is the only interior pixel. Blur averages nine pixels: 255 / 9 = 28, 0x1C. The
    // Gauss filter gives the centre 4 parts of 16: 255 x 4 / 16 = 63, 0x3F. Sharpening pushes
    // white further up and is clamped at 255.
    struct Case {
        const char* name;
        bool (*apply)(ImageData&);
        uint32_t centre;
    } cases[] = {
        {"blur", FilterBlur, 0x1C1C1C},
        {"gauss", FilterBlurGauss, 0x3F3F3F},
        {"sharpen", FilterSharpen, W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        make_rgb(picture, 3, 3, dot);
        ASSERT_TRUE(c.apply(picture.data));
        EXPECT_EQ(picture.rgb(1, 1), c.centre);
        EXPECT_EQ(picture.rgb(0, 0), K);
    }
}

TEST(ImageFilters, Emboss)
{
    TestPicture flat;
    // Without differences between neighbours only the offset of 128 remains, so a flat picture
    // turns 0x808080 whatever its colour.
    make_rgb(flat, 3, 2, std::vector<uint32_t>(6, 0x405060));
    ASSERT_TRUE(FilterEmboss(flat.data, 2));
    EXPECT_EQ(pixels_of(flat), std::vector<uint32_t>(6, 0x808080));

    TestPicture edge;
    make_rgb(edge, 2, 1, {W, K});
    ASSERT_TRUE(FilterEmboss(edge.data, 2));
    EXPECT_EQ(edge.rgb(0, 0), W);  // 2 x 255 + 128, clamped
    // The last pixel has no right-hand neighbour to differ from, so it gets the bare 128.
    EXPECT_EQ(edge.rgb(1, 0), 0x808080u);
}

TEST(ImageFilters, To24BitsLooksColoursUp)
{
    TestPicture picture;
    make_indexed(picture, 4, 3, 1, {2, 0, 1}, {R, G, B});
    ASSERT_TRUE(FilterTo24Bits(picture.data));
    EXPECT_EQ(picture.info().biBitCount, 24);
    EXPECT_EQ(pixels_of(picture), (std::vector<uint32_t>{B, R, G}));
}

TEST(ImageFilters, UnhandledBitCountsLeaveThePictureAlone)
{
    TestPicture picture;
    picture.data.header = DibAllocHeader(0);
    *picture.data.info() = DibHeader{40, 2, 2, 1, 16, kDibRgb, 0, 0, 0, 0, 0};
    // Two rows of two 16-bit pixels take 4 bytes each, 8 in all. The first byte is set to 0x1F so
    // that a change to the pixels can be seen at the end.
    picture.data.bits = std::calloc(8, 1);
    static_cast<uint8_t*>(picture.data.bits)[0] = 0x1F;
    // The filters all run on the one picture, so each refusal must leave it intact for the next.
    for (auto apply : {FilterRotate90, FilterToGray, FilterInvert, FilterBlur, FilterTo24Bits})
        EXPECT_FALSE(apply(picture.data));
    EXPECT_FALSE(FilterAdjustContrast(picture.data, 50));
    EXPECT_FALSE(FilterCrop(picture.data, 0, 0, 2, 2));
    EXPECT_TRUE(FilterMirror(picture.data));  // other bit counts: unchanged, done
    EXPECT_EQ(static_cast<uint8_t*>(picture.data.bits)[0], 0x1F);
    EXPECT_EQ(picture.width(), 2);
}

// What a filter would make is capped like what a file may ask for, and a
// factor that is no number at all changes nothing.
TEST(ImageFilters, RefusedResultsLeaveThePictureAsItWas)
{
    const std::vector<uint32_t> source{R, G, B, W, K, R};
    // Zooming to 20000 x 20000 would need 1.2 GB at 24 bits. A NaN compares false with everything,
    // so a clamp to 0 and 255 would not reliably catch it, and the filter has to turn it down
    // before it touches a pixel.
    struct Case {
        const char* name;
        bool (*apply)(ImageData&);
    } cases[] = {
        {"zoom past the picture limit", [](ImageData& d) { return FilterZoom(d, 20000, 20000); }},
        {"brightness by NaN", [](ImageData& d) { return FilterAdjustBrightness(d, std::nanf("")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        make_rgb(picture, 3, 2, source);
        EXPECT_FALSE(c.apply(picture.data));
        ASSERT_EQ(picture.width(), 3);
        ASSERT_EQ(picture.height(), 2);
        EXPECT_EQ(pixels_of(picture), source);
    }
}

// A header from outside whose rows could not be in a 32-bit process's memory
// (its row size does not fit in a size_t) is left alone by every filter.
TEST(ImageFilters, RowsTooWideForMemoryAreLeftAlone)
{
    // The row size of about 6 GiB overflows only a 32-bit size_t, so a 64-bit build has nothing to
    // test here.
    if (sizeof(size_t) > 4) GTEST_SKIP() << "every row fits in a 64-bit size_t";
    struct Case {
        const char* name;
        bool (*apply)(ImageData&);
    } cases[] = {
        {"mirror", FilterMirror},
        {"flip", FilterFlip},
        {"rotate90", FilterRotate90},
        {"rotate270", FilterRotate270},
        {"zoom", [](ImageData& d) { return FilterZoom(d, 2, 2); }},
        {"adjustRGB", [](ImageData& d) { return FilterAdjustRgb(d, 1, 1, 1); }},
        {"adjustBrightness", [](ImageData& d) { return FilterAdjustBrightness(d, 5); }},
        {"adjustContrast", [](ImageData& d) { return FilterAdjustContrast(d, 50); }},
        {"adjustHS", [](ImageData& d) { return FilterAdjustHs(d, 50, 50); }},
        {"invert", FilterInvert},
        {"blur", FilterBlur},
        {"emboss", [](ImageData& d) { return FilterEmboss(d, 2); }},
        {"to24Bits", FilterTo24Bits},
        {"toGray", FilterToGray},
        {"crop", [](ImageData& d) { return FilterCrop(d, 0, 0, 2, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture picture;
        make_rgb(picture, 3, 3, std::vector<uint32_t>(9, 0x123456));
        // Only the header is changed; the buffer still holds 3 x 3 pixels. In 32 bits the row size
        // would wrap from 0x17FFFFFFD to 0x7FFFFFFD, so a filter must refuse before it reads or
        // writes a row.
        picture.data.info()->biWidth = 0x7FFFFFFF;  // 6 GiB a row
        const void* bits = picture.data.bits;
        EXPECT_FALSE(c.apply(picture.data));
        // An unchanged address shows that the filter did not swap in a new buffer before failing.
        EXPECT_EQ(picture.data.bits, bits);
        EXPECT_EQ(picture.width(), 0x7FFFFFFF);
        EXPECT_EQ(picture.info().biBitCount, 24);
        // Pixels are stored blue first, so 0x123456 begins with the byte 0x56.
        EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 0x56);
    }
}
