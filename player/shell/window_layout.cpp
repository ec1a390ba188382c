/*
 * Turns appearance and placement settings into plain numbers: style bits to remove and add, and a
 * target rectangle with the action that applies it. Nothing here calls the system, so the caller
 * supplies the screen, frame and stage measurements and performs the result. Placement takes three
 * steps: the size mode gives width and height, the anchor gives the corner, then the size mode
 * picks the action and may replace the rectangle.
 */
#include "window_layout.h"

namespace {

// Window style bits (as the system defines them).
constexpr uint32_t kPopup = 0x80000000, kCaption = 0x00C00000, kSysMenu = 0x00080000, kThickFrame = 0x00040000,
                   kMinimizeBox = 0x00020000, kMaximizeBox = 0x00010000;
constexpr uint32_t kExClientEdge = 0x200, kExToolWindow = 0x80, kExContextHelp = 0x400, kExAppWindow = 0x40000;

}  // namespace

WindowStyleChange ComputeWindowStyleBits(uint32_t border_style, uint32_t border_icons)
{
    WindowStyleChange c;
    // The union of the six ordinary style constants above, so no frame or button bit from an
    // earlier style survives unless it is added again.
    c.remove = 0x80CF0000;
    c.exRemove = 0x000404A0;
    uint32_t icons = border_icons;
    if (border_style & 0x1) {
        c.add |= kPopup;
        c.exRemove |= kExClientEdge;
        icons &= ~uint32_t(0x1 | 0x1000);  // no maximize box, no help button
    } else if (border_style & 0x10) {
        c.add |= kCaption;
    } else if (border_style & 0x100) {
        c.add |= kCaption | kThickFrame;
    }
    if ((border_style & 0x1000) && !(c.add & kPopup)) c.exAdd |= kExToolWindow;
    if (icons & 0x1) c.add |= kMaximizeBox;
    if (icons & 0x10) c.add |= kMinimizeBox;
    if (icons & 0x100) c.add |= kSysMenu;
    if (icons & 0x1000) c.exAdd |= kExContextHelp;
    if (!(border_style & 0x10000)) c.exAdd |= kExAppWindow;
    return c;
}

WindowPlacement ComputeWindowPlacement(const WindowPlacementInput& in)
{
    const int sw = in.screenWidth, sh = in.screenHeight;
    const int current_w = in.current.right - in.current.left, current_h = in.current.bottom - in.current.top;
    int w = 0, h = 0;
    switch (in.sizeMode) {
    case 0:
    case 2:
        if (in.stageWidth > 0 && in.stageHeight > 0) {
            // The stage is a client size, so the frame is added: a stage 550 wide in a frame of 16
            // gives a window 566 wide.
            w = in.stageWidth + in.frameWidth;
            h = in.stageHeight + in.frameHeight;
        } else {
            w = current_w;
            h = current_h;
        }
        break;
    case 3:
        w = in.width;
        h = in.height;
        break;
    case 4:
        // The height field is a percentage for both axes here: 50 on a 1920 by 1080 screen gives
        // 960 by 540. The width field is not used.
        w = sw * in.height / 100;
        h = sh * in.height / 100;
        break;
    default:
        break;
    }

    WindowPlacement out;
    out.rect = in.current;
    // Negative when the window is larger than the screen: width 1000 on 800 gives dx -200, and
    // centring puts the left edge at -100.
    const int dx = sw - w, dy = sh - h;
    int left = 0, top = 0;
    bool placed = true;
    switch (in.anchor) {
    case 0: break;
    case 1: left = dx / 2; break;
    case 2: left = dx; break;
    case 3: top = dy / 2; break;
    case 4: left = dx / 2; top = dy / 2; break;
    case 5: left = dx; top = dy / 2; break;
    case 6: top = dy; break;
    case 7: left = dx / 2; top = dy; break;
    case 8: left = dx; top = dy; break;
    case 9: left = in.x; top = in.y; break;
    case 10: left = sw * in.x / 100; top = sh * in.y / 100; break;
    default: placed = false; break;
    }
    // An unknown anchor keeps the current rectangle, its size included, whatever size was computed
    // above.
    if (placed) out.rect = {left, top, left + w, top + h};

    switch (in.sizeMode) {
    case 0: case 3: case 4: out.action = PlacementAction::MoveAndShow; break;
    case 1:
        out.action = PlacementAction::FullScreen;
        out.rect = {0, 0, sw, sh};
        break;
    case 2: out.action = PlacementAction::MoveMaximized; break;
    default: out.action = PlacementAction::ShowOnly; break;
    }
    return out;
}
