/*
 * Picks an area to centre over and a limit to stay within, then moves the window without changing
 * its size, stacking order or activation.
 */
#include "center_window.h"

namespace classlib {

namespace {

RECT WorkAreaNear(HWND window)
{
    // The full primary screen remains the answer if both queries below fail.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) work = info.rcWork;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

}  // namespace

void CenterWindow(HWND window, HWND alternate_owner)
{
    if (!IsWindow(window)) return;
    RECT rect;
    GetWindowRect(window, &rect);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    const bool child = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;

    RECT area, limit;
    if (child) {
        HWND parent = GetParent(window);
        // Client coordinates, which SetWindowPos expects for a child.
        GetClientRect(parent, &area);
        limit = area;
    } else {
        HWND owner = alternate_owner ? alternate_owner : GetWindow(window, GW_OWNER);
        limit = WorkAreaNear(window);
        if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
        else area = limit;
    }

    LONG left = (area.left + area.right - width) / 2, top = (area.top + area.bottom - height) / 2;
    if (left + width > limit.right) left = limit.right - width;
    // Checked after the right edge so an oversized window keeps its left side visible: width 1200
    // in 0 to 1000 gives -100, then -200, then 0.
    if (left < limit.left) left = limit.left;
    if (top + height > limit.bottom) top = limit.bottom - height;
    if (top < limit.top) top = limit.top;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace classlib
