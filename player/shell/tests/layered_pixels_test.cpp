// The transparent window's pixel rules: alpha from the black and white
// drawings, and the opaque runs a window region is made of.
#include <gtest/gtest.h>

#include <vector>

#include "layered_pixels.h"

namespace {

// Two surfaces of width x height given top-down; stored bottom-up as DIBs are.
struct Pair {
    int width, height;
    std::vector<uint32_t> black, white;
    Pair(int w, int h, const std::vector<uint32_t>& black_rows, const std::vector<uint32_t>& white_rows)
        : width(w), height(h), black(black_rows.size()), white(white_rows.size())
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                black[size_t(h - 1 - y) * w + x] = black_rows[size_t(y) * w + x];
                white[size_t(h - 1 - y) * w + x] = white_rows[size_t(y) * w + x];
            }
    }
    LayeredSurfaces surfaces() { return {black.data(), white.data(), width, height}; }
    uint32_t alpha(int x, int y) const { return black[size_t(height - 1 - y) * width + x] >> 24; }
};

TEST(LayeredPixels, AlphaFromTheTwoDrawings)
{
    struct Case {
        uint32_t black, white, alpha;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0},      // background on both: transparent
        {0x336699, 0x336699, 255},    // the same on both: opaque
        {0x000080, 0x7F7FFF, 128},    // half covered
        {0xFF102040, 0xFF102040, 255}, // an alpha byte already there is replaced
        {0x0000FF, 0x000000, 255},    // brighter on black (d = 510 - 255)
        {0x000001, 0x000000, 1},      // d = 256 wraps to 1
    };
    for (const Case& c : cases) {
        Pair p(1, 1, {c.black}, {c.white});
        ComputeLayeredAlpha(p.surfaces(), {0, 0, 1, 1});
        EXPECT_EQ(c.alpha, p.alpha(0, 0)) << std::hex << c.black << " " << c.white;
        EXPECT_EQ(c.black & 0xFFFFFF, p.black[0] & 0xFFFFFF);  // the colours stay
    }
}

TEST(LayeredPixels, AlphaOnlyInsideTheClippedBox)
{
    const uint32_t o = 0x123456, b = 0x000000, w = 0xFFFFFF;
    Pair p(3, 2, {o, o, o, b, b, b}, {o, o, o, w, w, w});
    ComputeLayeredAlpha(p.surfaces(), {1, -5, 9, 9});
    EXPECT_EQ(0u, p.alpha(0, 0));  // outside: untouched
    EXPECT_EQ(255u, p.alpha(1, 0));
    EXPECT_EQ(255u, p.alpha(2, 0));
    EXPECT_EQ(0u, p.alpha(0, 1));
    EXPECT_EQ(0u, p.alpha(2, 1));
}

TEST(LayeredPixels, OpaqueRunsRowByRow)
{
    const uint32_t o = 0x00FF00, b = 0, w = 0xFFFFFF;
    // Row 0: . X X . X   row 1: all transparent   row 2: X X X X X
    Pair p(5, 3, {b, o, o, b, o, b, b, b, b, b, o, o, o, o, o}, {w, o, o, w, o, w, w, w, w, w, o, o, o, o, o});
    auto runs = OpaqueRuns(p.surfaces(), {0, 0, 5, 3});
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ((std::vector<int>{1, 0, 3, 1}), (std::vector<int>{runs[0].left, runs[0].top, runs[0].right, runs[0].bottom}));
    EXPECT_EQ((std::vector<int>{4, 0, 5, 1}), (std::vector<int>{runs[1].left, runs[1].top, runs[1].right, runs[1].bottom}));
    EXPECT_EQ((std::vector<int>{0, 2, 5, 3}), (std::vector<int>{runs[2].left, runs[2].top, runs[2].right, runs[2].bottom}));

    // Within a box only its columns count.
    runs = OpaqueRuns(p.surfaces(), {2, 2, 4, 3});
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(2, runs[0].left);
    EXPECT_EQ(4, runs[0].right);

    // Black on black but not white on white is not transparent (and the reverse).
    Pair q(2, 1, {b, 0x010101}, {0xFEFEFE, w});
    EXPECT_EQ(1u, OpaqueRuns(q.surfaces(), {0, 0, 2, 1}).size());
    EXPECT_EQ(2, OpaqueRuns(q.surfaces(), {0, 0, 2, 1})[0].right);

    // Everything transparent: no runs.
    Pair t(2, 2, {b, b, b, b}, {w, w, w, w});
    EXPECT_TRUE(OpaqueRuns(t.surfaces(), {0, 0, 2, 2}).empty());
}

}  // namespace
