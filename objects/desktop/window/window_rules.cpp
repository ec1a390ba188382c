/*
 * Works out window rectangles, state names and flight paths from plain numbers and text, keeping
 * nothing between calls. A flight takes two steps: FlyRequestFrom brings the script's arguments
 * into range, then FlyPathFor turns them into two points. FlyPathFor does not check corner or mode
 * again, so it relies on that first step.
 */
#include "objects/desktop/window/window_rules.h"

WindowRect WindowRectWithEdge(WindowRect rect, WindowEdge edge, int32_t value)
{
    switch (edge) {
    case WindowEdge::Left: rect.left = value; break;
    case WindowEdge::Top: rect.top = value; break;
    // Measured from the current left edge: left 10 and value 300 put the right edge at 310.
    case WindowEdge::Width: rect.right = rect.left + value; break;
    case WindowEdge::Height: rect.bottom = rect.top + value; break;
    }
    return rect;
}

WindowRect WindowRectForMove(WindowRect rect, const WindowMoveEdges& edges)
{
    if (edges.left) rect.left = *edges.left;
    if (edges.top) rect.top = *edges.top;
    if (edges.right) rect.right = *edges.right;
    if (edges.bottom) rect.bottom = *edges.bottom;
    return rect;
}

// `word` must be lower case, since only the text is folded, and only A to Z. The final length test
// rejects longer texts such as "normalx".
static bool equals_ignoring_case(const std::u16string& text, const char* word)
{
    size_t i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != char16_t(word[i])) return false;
    }
    return i == text.size();
}

int WindowStateCommand(const std::u16string& text)
{
    if (equals_ignoring_case(text, "normal")) return 1;
    if (equals_ignoring_case(text, "maximized")) return 3;
    if (equals_ignoring_case(text, "minimized")) return 6;
    return 0;
}

const char* WindowStateText(bool iconic, bool zoomed)
{
    // Iconic is tested first, so a window reported as both iconic and zoomed reads "minimized".
    if (iconic) return "minimized";
    return zoomed ? "maximized" : "normal";
}

FlyRequest FlyRequestFrom(std::optional<int64_t> corner, std::optional<int64_t> mode, std::optional<bool> inwards,
                          std::optional<int64_t> delay)
{
    FlyRequest request;
    // The range is tested on the 64-bit value; narrowing first would turn 4294967296 into a valid
    // 0.
    if (corner) request.corner = *corner >= 0 && *corner <= 3 ? int(*corner) : 3;
    if (mode) request.mode = *mode >= 0 && *mode <= 2 ? int(*mode) : 2;
    if (inwards) request.inwards = *inwards;
    if (delay) request.delay = *delay < 0 || *delay > INT32_MAX ? (*delay < 0 ? 10 : INT32_MAX) : int32_t(*delay);
    return request;
}

FlyPath FlyPathFor(const FlyRequest& request, int32_t width, int32_t height, const WindowRect& work)
{
    const int32_t L = work.left, T = work.top, R = work.right, B = work.bottom, W = width, H = height;
    // The window ends flush with the corner; it starts just outside the
    // work area along the mode's direction.
    int32_t end_x = request.corner <= 1 ? R - W : L;
    int32_t end_y = request.corner == 0 || request.corner == 3 ? B - H : T;
    int32_t start_x = end_x, start_y = end_y;
    bool right = request.corner <= 1, bottom = request.corner == 0 || request.corner == 3;
    // With work area 0,0 to 1920,1040, a 200 by 100 window, corner 0 and mode 0, the end is
    // 1720,940 and the start 1920,940. Mode 1 would start at 1720,1040 and mode 2 at 1920,1040.
    if (request.mode != 1) start_x = right ? R : L - W;
    if (request.mode != 0) start_y = bottom ? B : T - H;
    FlyPath path{start_x, start_y, end_x, end_y};
    if (!request.inwards) path = FlyPath{end_x, end_y, start_x, start_y};
    return path;
}
