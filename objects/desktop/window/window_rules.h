// The Window object's arithmetic that needs no window: edge writes, the
// edges of `move`, style bits, `windowState` texts and the start and end of
// `fly`. Portable; the class applies the answers to real windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct WindowRect {
    int32_t left, top, right, bottom;
    bool operator==(const WindowRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Which edge or extent a property write changes.
enum class WindowEdge { Left, Top, Width, Height };

// Writing `left`/`top` moves only that edge (the opposite one stays);
// writing `width`/`height` moves the right or bottom edge.
WindowRect WindowRectWithEdge(WindowRect rect, WindowEdge edge, int32_t value);

// `move`'s edges: each given one replaces the current edge.
struct WindowMoveEdges {
    std::optional<int32_t> left, top, right, bottom;
};
WindowRect WindowRectForMove(WindowRect rect, const WindowMoveEdges& edges);

// The style after `modifyStyle(remove, add)`.
inline uint32_t WindowStyleModified(uint32_t style, uint32_t remove, uint32_t add) { return (style & ~remove) | add; }

// The ShowWindow command a `windowState` text names ("normal" 1,
// "maximized" 3, "minimized" 6, any mix of capitals), or 0 for none.
int WindowStateCommand(const std::u16string& text);
// The text `windowState` reads.
const char* WindowStateText(bool iconic, bool zoomed);

// `fly`'s arguments after their defaults and limits.
struct FlyRequest {
    int corner = 0;     // 0 bottom right, 1 top right, 2 top left, 3 bottom left
    int mode = 0;       // 0 horizontal, 1 vertical, 2 diagonal
    bool inwards = true;
    int32_t delay = 10;  // milliseconds between steps
};
// Out-of-range corners become 3, modes 2, negative delays 10.
FlyRequest FlyRequestFrom(std::optional<int64_t> corner, std::optional<int64_t> mode, std::optional<bool> inwards,
                          std::optional<int64_t> delay);

struct FlyPath {
    int32_t x0, y0, x1, y1;  // the top-left corner's start and end
};
// The straight line for a window of the size given over the work area.
FlyPath FlyPathFor(const FlyRequest& request, int32_t width, int32_t height, const WindowRect& work_area);
