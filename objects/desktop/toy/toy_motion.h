// The DesktopToy's motion without a window: a body thrown with a start
// speed under a constant acceleration that bounces off the edges of an
// area, and the one-pixel creep towards the cursor.
#pragma once

#include <cstdint>

struct ToyBody {
    double x = 0, y = 0;    // the window's centre, pixels
    double vx = 0, vy = 0;  // pixels per second
    double ax = 0, ay = 0;  // pixels per second squared
    uint32_t last_ms = 0;   // time of the last step
    double bounce_factor = 1;  // kept of the speed at a bounce
    bool bounce = false;
};

// A body at (x, y) thrown with the speed in the direction (degrees; positive
// angles turn downwards, as on the screen) under the acceleration in its own
// direction; loss is the percentage of energy lost at each bounce.
// Only a loss from 0 to 100 percent makes a throw: less would gain speed at
// every bounce, more has no real bounce factor.
inline bool ToyLossAccepted(int64_t loss) { return loss >= 0 && loss <= 100; }
ToyBody ToyThrow(double x, double y, int64_t speed, int64_t direction, int64_t acceleration,
                 int64_t acceleration_direction, int64_t loss, bool bounce, uint32_t now_ms);

struct ToyBounds {
    double min_x, min_y, max_x, max_y;
};
// The area the centre of a window of this size may reach inside the work area.
ToyBounds ToyCentreBounds(int width, int height, int work_left, int work_top, int work_right, int work_bottom);

// One step of the flight up to now; false when the body has come to rest
// (or, without bouncing, reached an edge).
bool ToyStep(ToyBody& body, const ToyBounds& bounds, uint32_t now_ms);

// The window's top-left corner for a body's position.
struct ToyPoint {
    int x = 0, y = 0;
    bool operator==(const ToyPoint& o) const { return x == o.x && y == o.y; }
};
ToyPoint ToyWindowCorner(const ToyBody& body, int width, int height);

// One creep of a window (left, top, width, height) towards the cursor, kept
// between 0 and the work area's right and bottom edges.
ToyPoint ToyFollowStep(int left, int top, int width, int height, int cursor_x, int cursor_y, int work_right,
                       int work_bottom);
