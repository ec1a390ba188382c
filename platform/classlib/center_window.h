// Centring a window the way dialogs are centred: a child over its parent's
// client area, anything else over its owner (or the alternate owner given)
// when that one is visible and not minimised, else over the work area; the
// result is kept inside the work area.
#pragma once

#include <windows.h>

namespace classlib {

void CenterWindow(HWND window, HWND alternate_owner = nullptr);

}  // namespace classlib
