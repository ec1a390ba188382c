/*
 * Computes the toy's movement from plain numbers, with no window and no clock of its own. ToyThrow
 * makes a body from speeds and angles, and ToyStep then advances it to the time it is given,
 * inside the bounds from ToyCentreBounds. The body is the window's centre in fractions of a pixel,
 * and ToyWindowCorner turns it into a window position. ToyFollowStep stands apart and keeps no
 * state between calls.
 */
#include "objects/desktop/toy/toy_motion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 2 * 0.008726646259971648;
constexpr double kRestingSpeed = 0.0001;

// Resting against an edge means the acceleration cannot pull the body off it.
bool AxisAtRest(double position, double low, double high, double acceleration, double velocity)
{
    // Comparing doubles exactly works here because ToyStep has just clamped the position to the
    // very values of low and high.
    return (position == low && acceleration <= 0) || (position == high && acceleration >= 0) ||
           std::fabs(velocity) <= kRestingSpeed;
}

}  // namespace

ToyBody ToyThrow(double x, double y, int64_t speed, int64_t direction, int64_t acceleration,
                 int64_t acceleration_direction, int64_t loss, bool bounce, uint32_t now_ms)
{
    const double heading = double(direction) * kRadiansPerDegree;
    const double pull = double(acceleration_direction) * kRadiansPerDegree;
    ToyBody body;
    body.x = x;
    body.y = y;
    body.vx = std::cos(heading) * double(speed);
    body.vy = std::sin(heading) * double(speed);
    body.ax = std::cos(pull) * double(acceleration);
    body.ay = std::sin(pull) * double(acceleration);
    // The loss is of energy, which goes with the square of the speed: a loss of 36 keeps
    // sqrt(0.64) = 0.8 of the speed. A loss above 100 would give NaN.
    body.bounce_factor = std::sqrt(1 - double(loss) * 0.01);
    body.bounce = bounce;
    body.last_ms = now_ms;
    return body;
}

ToyBounds ToyCentreBounds(int width, int height, int work_left, int work_top, int work_right, int work_bottom)
{
    return {work_left + width * 0.5, work_top + height * 0.5, work_right - width * 0.5, work_bottom - height * 0.5};
}

bool ToyStep(ToyBody& body, const ToyBounds& b, uint32_t now_ms)
{
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF6 to 10 is 20 ms.
    const double dt = double(uint32_t(now_ms - body.last_ms)) * 0.001;
    body.last_ms = now_ms;
    // The exact formula for constant acceleration, so two steps of 250 ms end where fifty of 10 ms
    // do.
    const double dx = dt * (body.vx + body.ax * dt * 0.5);
    const double dy = dt * (body.vy + body.ay * dt * 0.5);
    double x = body.x + dx, y = body.y + dy;
    double vx = body.vx + body.ax * dt, vy = body.vy + body.ay * dt;

    if (x >= b.min_x && x <= b.max_x && y >= b.min_y && y <= b.max_y) {
        body.x = x;
        body.y = y;
        body.vx = vx;
        body.vy = vy;
        return true;
    }
    // Clamped to exactly the bound, which the edge comparisons below rely on.
    body.x = x = std::min(std::max(x, b.min_x), b.max_x);
    body.y = y = std::min(std::max(y, b.min_y), b.max_y);
    if (!body.bounce) {
        body.vx = vx;
        body.vy = vy;
        return false;
    }
    vx *= body.bounce_factor;
    vy *= body.bounce_factor;
    const bool on_x_edge = x == b.min_x || x == b.max_x;
    const bool on_y_edge = y == b.min_y || y == b.max_y;
    if (on_x_edge) vx = -vx;
    if (on_y_edge) vy = -vy;
    body.vx = vx;
    body.vy = vy;

    // A body that covered a pixel or more in this step is still moving; rest is judged only after
    // smaller steps.
    if (std::fabs(dx) >= 1 || std::fabs(dy) > 1) return true;
    const bool rests = AxisAtRest(x, b.min_x, b.max_x, body.ax, vx) && AxisAtRest(y, b.min_y, b.max_y, body.ay, vy);
    return !rests;
}

ToyPoint ToyWindowCorner(const ToyBody& body, int width, int height)
{
    return {int(std::trunc(body.x)) - width / 2, int(std::trunc(body.y)) - height / 2};
}

ToyPoint ToyFollowStep(int left, int top, int width, int height, int cursor_x, int cursor_y, int work_right,
                       int work_bottom)
{
    const int centre_x = left + width / 2, centre_y = top + height / 2;
    int x = left + (cursor_x > centre_x ? 1 : cursor_x < centre_x ? -1 : 0);
    int y = top + (cursor_y > centre_y ? 1 : cursor_y < centre_y ? -1 : 0);
    // The outer max wins, so a window wider than the work area stays at 0.
    x = std::max(0, std::min(x, work_right - width));
    y = std::max(0, std::min(y, work_bottom - height));
    return {x, y};
}
