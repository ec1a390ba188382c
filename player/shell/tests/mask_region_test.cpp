/*
 * Checks the mask code in two halves that share no state: parsing a mask file into region data and
 * rectangles, and computing the scale and offset that place those rectangles over the stage. Files
 * are built in memory, byte by byte, so a test can make one field disagree with the rest.
 */
#include <gtest/gtest.h>

#include "mask_region.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A mask file: the byte count, the region header and the rectangles.
std::vector<uint8_t> MaskFile(const std::vector<MaskRect>& rects, uint32_t type = 1, int count_delta = 0)
{
    std::vector<uint8_t> region;
    PutU32(region, 32);
    PutU32(region, type);
    // The delta falsifies only the announced count; the byte sizes still describe the rectangles
    // really present.
    PutU32(region, uint32_t(int(rects.size()) + count_delta));
    PutU32(region, uint32_t(rects.size() * 16));
    for (int i = 0; i < 4; ++i) PutU32(region, 0);  // bounds, unused
    for (const MaskRect& r : rects)
        for (int32_t v : {r.left, r.top, r.right, r.bottom}) PutU32(region, uint32_t(v));
    std::vector<uint8_t> file;
    PutU32(file, uint32_t(region.size()));
    file.insert(file.end(), region.begin(), region.end());
    return file;
}

TEST(MaskFiles, RectanglesComeBackFromAWellFormedFile)
{
    std::vector<MaskRect> rects = {{0, 0, 10, 5}, {-3, 5, 20, 9}};
    std::vector<uint8_t> file = MaskFile(rects), data;
    ASSERT_TRUE(ParseMaskFile(file.data(), file.size(), data));
    // The parsed data drops the leading byte count: a 32-byte header and 16 bytes a rectangle
    // remain.
    EXPECT_EQ(data.size(), 32u + 2 * 16);
    EXPECT_EQ(MaskRectangles(data), rects);
}

TEST(MaskFiles, ShortOrInconsistentFilesAreRefused)
{
    std::vector<uint8_t> good = MaskFile({{0, 0, 1, 1}}), data;
    // 0 and 3 end inside the byte count, 20 inside the header, and the last cut loses one byte of
    // the rectangle.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), good.size() - 1})
        EXPECT_FALSE(ParseMaskFile(good.data(), cut, data)) << cut;
    std::vector<uint8_t> too_many = MaskFile({{0, 0, 1, 1}}, 1, 1000000);
    EXPECT_FALSE(ParseMaskFile(too_many.data(), too_many.size(), data));
    std::vector<uint8_t> other_type = MaskFile({{0, 0, 1, 1}}, 2);
    EXPECT_FALSE(ParseMaskFile(other_type.data(), other_type.size(), data));
    std::vector<uint8_t> huge_count = good;
    huge_count[0] = huge_count[1] = huge_count[2] = huge_count[3] = 0xFF;
    EXPECT_FALSE(ParseMaskFile(huge_count.data(), huge_count.size(), data));
    EXPECT_TRUE(data.empty());
}

// Mode 0 takes the smaller of 400/200 and 300/100, so the 200-pixel-high picture starts at (300 -
// 200) / 2 = 50; subtracting the window's corner then adds 30.
TEST(MaskTransforms, FollowTheScaleMode)
{
    // A 200 x 100 stage in a 400 x 300 client; the window's corner at (-4, -30).
    MaskTransform all = ComputeMaskTransform(0, 200, 100, 400, 300, -4, -30);
    EXPECT_FLOAT_EQ(all.scaleX, 2);
    EXPECT_FLOAT_EQ(all.scaleY, 2);
    EXPECT_FLOAT_EQ(all.dx, 0 + 4);
    EXPECT_FLOAT_EQ(all.dy, 50 + 30);
    MaskTransform border = ComputeMaskTransform(1, 200, 100, 400, 300, 0, 0);
    EXPECT_FLOAT_EQ(border.scaleX, 3);
    EXPECT_FLOAT_EQ(border.dx, (400 - 600) / 2);
    EXPECT_FLOAT_EQ(border.dy, 0);
    MaskTransform exact = ComputeMaskTransform(2, 200, 100, 400, 300, 0, 0);
    EXPECT_FLOAT_EQ(exact.scaleX, 2);
    EXPECT_FLOAT_EQ(exact.scaleY, 3);
    EXPECT_FLOAT_EQ(exact.dx, 0);
    // The spare width is 201, and half of it is cut to 100, a whole pixel.
    MaskTransform none = ComputeMaskTransform(3, 200, 100, 401, 300, -2, 0);
    EXPECT_FLOAT_EQ(none.scaleX, 1);
    EXPECT_FLOAT_EQ(none.dx, 100 + 2);
    EXPECT_FLOAT_EQ(none.dy, 100);
    MaskTransform no_stage = ComputeMaskTransform(0, 0, 0, 400, 300, 0, 0);
    EXPECT_FLOAT_EQ(no_stage.scaleX, 1);
    EXPECT_EQ(TransformMaskRect({1, 2, 3, 4}, all), (MaskRect{6, 84, 10, 88}));
}

}  // namespace
