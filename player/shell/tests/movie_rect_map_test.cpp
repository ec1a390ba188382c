/*
 * Checks how a rectangle in movie twips, 20 to a pixel, becomes client pixels under each scale
 * mode, and how coordinate text becomes twips. A table drives the ordinary cases; separate tests
 * cover input that has no mapping and numbers too large for an int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "movie_rect_map.h"

namespace {

// The stage and client sizes are in pixels and the input rectangle in twips, so {0, 0, 4000, 2000}
// spans a 200 x 100 stage.
struct MapCase {
    const char* what;
    int scale_mode;
    int stage_w, stage_h, client_w, client_h;
    PixelRect twips;
    PixelRect expected;
};

// A 200 x 100 stage; the rectangle is the stage's own corners unless said.
const MapCase kCases[] = {
    {"show all, wider client: letterboxed left and right", 0, 200, 100, 400, 100,
     {0, 0, 4000, 2000}, {100, 0, 300, 100}},
    {"show all, taller client", 0, 200, 100, 200, 300, {0, 0, 4000, 2000}, {0, 100, 200, 200}},
    {"no border, wider client: cropped top and bottom", 1, 200, 100, 400, 100,
     {0, 0, 4000, 2000}, {0, -50, 400, 150}},
    {"exact fit stretches each axis", 2, 200, 100, 400, 300, {0, 0, 4000, 2000}, {0, 0, 400, 300}},
    {"no scale centres the stage", 3, 200, 100, 300, 160, {0, 0, 4000, 2000}, {50, 30, 250, 130}},
    {"no scale maps twips (0, 0) to the centred corner", 3, 200, 100, 211, 101, {0, 0, 0, 0}, {5, 0, 5, 0}},
    {"twips are truncated per coordinate", 2, 200, 100, 200, 100, {19, 39, 21, 41}, {0, 1, 1, 2}},
    {"no scale on a smaller client gives negative offsets", 3, 200, 100, 100, 50,
     {0, 0, 4000, 2000}, {-50, -25, 150, 75}},
};

TEST(MovieRectMap, EachScaleModePlacesTheStage)
{
    for (const MapCase& c : kCases) {
        PixelRect out;
        // A failed mapping ends the test here, since the comparisons below need a filled
        // rectangle.
        ASSERT_TRUE(MapMovieRectToClient(c.twips, c.stage_w, c.stage_h, c.client_w, c.client_h, c.scale_mode, &out))
            << c.what;
        EXPECT_EQ(c.expected.left, out.left) << c.what;
        EXPECT_EQ(c.expected.top, out.top) << c.what;
        EXPECT_EQ(c.expected.right, out.right) << c.what;
        EXPECT_EQ(c.expected.bottom, out.bottom) << c.what;
    }
}

TEST(MovieRectMap, NoStageSizeOrUnknownModeMapsNothing)
{
    PixelRect out;
    EXPECT_FALSE(MapMovieRectToClient({0, 0, 20, 20}, 0, 100, 200, 200, 0, &out));
    EXPECT_FALSE(MapMovieRectToClient({0, 0, 20, 20}, 100, 0, 200, 200, 0, &out));
    EXPECT_FALSE(MapMovieRectToClient({0, 0, 20, 20}, 100, 100, 200, 200, 7, &out));
}

// A movie's numbers are whatever the movie says: a sprite far outside a tiny
// stage, or a coordinate text of 1e300, ends at the edge of the int range.
TEST(MovieRectMap, NumbersFromTheMovieAreHeldToTheIntRange)
{
    PixelRect out;
    // The scale is 4000, so 2000000000 twips, or 100000000 pixels, would land at 400000000000.
    ASSERT_TRUE(MapMovieRectToClient({-2000000000, 0, 2000000000, 20}, 1, 1, 4000, 4000, kScaleExactFit, &out));
    EXPECT_EQ(out.left, INT_MIN);
    EXPECT_EQ(out.right, INT_MAX);
    EXPECT_EQ(out.bottom, 4000);
    ASSERT_TRUE(MapMovieRectToClient({0, 0, 20, 20}, 2000000000, 1, 100, 100, kScaleNoBorder, &out));
    EXPECT_EQ(out.left, -(INT_MAX - 100) / 2);  // the stage shown as wide as can be, centred

    // Text counts whole pixels, with the fraction cut toward zero before multiplying by 20: 12.7
    // gives 12 * 20 = 240 and -3.5 gives -60. 107374183 is the first whole number whose twips,
    // 2147483660, pass INT_MAX.
    struct Text {
        const wchar_t* text;
        int twips;
    } texts[] = {{L"12.7", 240}, {L"-3.5", -60}, {L"1e300", INT_MAX}, {L"-1e300", INT_MIN},
                 {L"nan", 0},    {L"inf", INT_MAX}, {L"", 0},       {L"107374183", INT_MAX}};
    for (const Text& t : texts) EXPECT_EQ(TwipsFromMovieText(t.text), t.twips) << t.twips;
}

}  // namespace
