/*
 * Keeps two process-wide handles; the window is tested with IsWindow on each read, while the
 * accelerator table is returned as stored.
 */
#include "objects/desktop/main_window_win32.h"

namespace {
HWND g_main_window = nullptr;
HACCEL g_main_accelerators = nullptr;
}  // namespace

HWND GetMainHwnd() { return g_main_window && IsWindow(g_main_window) ? g_main_window : nullptr; }
void SetMainHwnd(HWND window) { g_main_window = window; }
HACCEL GetMainAccelerators() { return g_main_accelerators; }
void SetMainAccelerators(HACCEL table) { g_main_accelerators = table; }
