// The DesktopToy's motion: throws, flights between edges, bounces that lose
// energy, coming to rest, and the creep towards the cursor.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/desktop/toy/toy_motion.h"

namespace {

const ToyBounds kArea = ToyCentreBounds(100, 80, 0, 0, 1000, 700);  // centre in 50..950 x 40..660

// Steps every 10 ms until the body rests or the time runs out; the steps taken.
int Fly(ToyBody& body, uint32_t& now, int max_steps = 200000)
{
    for (int i = 1; i <= max_steps; ++i) {
        now += 10;
        if (!ToyStep(body, kArea, now)) return i;
    }
    return -1;
}

TEST(ToyMotion, ThrowTurnsDegreesIntoScreenDirections)
{
    ToyBody right = ToyThrow(10, 20, 300, 0, 0, 0, 0, false, 5);
    EXPECT_DOUBLE_EQ(300, right.vx);
    EXPECT_NEAR(0, right.vy, 1e-9);
    EXPECT_EQ(5u, right.last_ms);
    ToyBody down = ToyThrow(0, 0, 0, 0, 980, 90, 20, true, 0);
    EXPECT_NEAR(0, down.ax, 1e-9);
    EXPECT_NEAR(980, down.ay, 1e-9);  // positive angles turn downwards
    EXPECT_NEAR(std::sqrt(0.8), down.bounce_factor, 1e-12);
    ToyBody up_left = ToyThrow(0, 0, 100, 225, 0, 0, 0, false, 0);
    EXPECT_NEAR(-70.7107, up_left.vx, 1e-4);
    EXPECT_NEAR(-70.7107, up_left.vy, 1e-4);
}

TEST(ToyMotion, BoundsKeepTheWholeWindowInTheWorkArea)
{
    ToyBounds b = ToyCentreBounds(100, 80, 10, 20, 1010, 720);
    EXPECT_DOUBLE_EQ(60, b.min_x);
    EXPECT_DOUBLE_EQ(60, b.min_y);
    EXPECT_DOUBLE_EQ(960, b.max_x);
    EXPECT_DOUBLE_EQ(680, b.max_y);
}

TEST(ToyMotion, FlightWithoutBounceStopsAtTheEdge)
{
    uint32_t now = 1000;
    ToyBody body = ToyThrow(500, 300, 300, 0, 0, 0, 0, false, now);
    int steps = Fly(body, now);
    // 450 pixels at 300 per second: one and a half seconds.
    EXPECT_NEAR(150, steps, 1);
    EXPECT_DOUBLE_EQ(950, body.x);
    EXPECT_DOUBLE_EQ(300, body.y);
    EXPECT_EQ((ToyPoint{900, 260}), ToyWindowCorner(body, 100, 80));
}

TEST(ToyMotion, TheMotionDoesNotDependOnTheTickRate)
{
    ToyBody fine = ToyThrow(500, 100, 50, 0, 200, 90, 0, false, 0);
    ToyBody coarse = fine;
    for (uint32_t t = 10; t <= 500; t += 10) ToyStep(fine, kArea, t);
    ToyStep(coarse, kArea, 250);
    ToyStep(coarse, kArea, 500);
    EXPECT_NEAR(fine.x, coarse.x, 1e-9);
    EXPECT_NEAR(fine.y, coarse.y, 1e-9);
    EXPECT_NEAR(fine.vy, coarse.vy, 1e-9);
}

TEST(ToyMotion, ABounceKeepsPartOfTheSpeedAndTurnsItAround)
{
    struct Case {
        double x, y, vx, vy;
        double vx_after, vy_after;  // as multiples of the bounce factor
    } cases[] = {
        {949, 300, 200, 0, -200, 0},    // right edge: vx turns
        {500, 41, 0, -400, 0, 400},     // top edge: vy turns
        {51, 659, -300, 300, 300, -300},  // bottom-left corner: both turn
    };
    for (const Case& c : cases) {
        ToyBody body = ToyThrow(c.x, c.y, 0, 0, 0, 0, 36, true, 0);  // keeps 0.8 of the speed
        body.vx = c.vx;
        body.vy = c.vy;
        EXPECT_TRUE(ToyStep(body, kArea, 100));
        EXPECT_NEAR(c.vx_after * 0.8, body.vx, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(c.vy_after * 0.8, body.vy, 1e-9) << c.x << "," << c.y;
    }
}

TEST(ToyMotion, ADroppedBodyComesToRestOnTheBottom)
{
    uint32_t now = 0;
    ToyBody body = ToyThrow(500, 100, 0, 0, 980, 90, 20, true, now);
    int steps = Fly(body, now);
    ASSERT_GT(steps, 0);
    EXPECT_LT(steps, 3000);  // within half a minute
    EXPECT_DOUBLE_EQ(660, body.y);
    EXPECT_DOUBLE_EQ(500, body.x);
}

TEST(ToyMotion, BouncesLoseTheSpeedTheLossAsks)
{
    // The speed just after the first two floor contacts: each keeps sqrt(0.8).
    uint32_t now = 0;
    ToyBody body = ToyThrow(500, 100, 0, 0, 980, 90, 20, true, now);
    double peaks[2] = {0, 0};
    int found = 0;
    double before = 0;
    while (found < 2) {
        now += 1;
        double vy = body.vy;
        ToyStep(body, kArea, now);
        if (body.vy < 0 && vy > 0) {
            peaks[found++] = -body.vy;
            if (found == 1) before = vy;
        }
    }
    EXPECT_NEAR(std::sqrt(0.8), peaks[0] / before, 0.01);
    EXPECT_NEAR(std::sqrt(0.8), peaks[1] / peaks[0], 0.02);
}

TEST(ToyMotion, ABodyInsideTheAreaGoesOnWhileItHasNoSpeed)
{
    ToyBody body = ToyThrow(500, 300, 0, 0, 0, 0, 0, true, 0);
    EXPECT_TRUE(ToyStep(body, kArea, 10));
    EXPECT_DOUBLE_EQ(500, body.x);
}

TEST(ToyMotion, ATimeStampThatWrapsStillStepsForward)
{
    ToyBody body = ToyThrow(500, 300, 100, 0, 0, 0, 0, false, 0xFFFFFFF6u);
    EXPECT_TRUE(ToyStep(body, kArea, 10));  // 20 ms later
    EXPECT_NEAR(502, body.x, 1e-9);
}

TEST(ToyMotion, FollowingCreepsOnePixelAndStaysOnTheScreen)
{
    struct Case {
        int left, top, cursor_x, cursor_y;
        ToyPoint expected;
    } cases[] = {
        {100, 100, 500, 500, {101, 101}},  // towards the lower right
        {100, 100, 0, 0, {99, 99}},        // towards the upper left
        {100, 100, 150, 140, {100, 100}},  // on the centre: stays
        {0, 0, -50, -50, {0, 0}},          // never left of or above 0
        {900, 620, 2000, 2000, {900, 620}},  // never past the work area
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ToyFollowStep(c.left, c.top, 100, 80, c.cursor_x, c.cursor_y, 1000, 700))
            << c.left << "," << c.cursor_x;
}

}  // namespace
