// The application's main window as other windows and host classes reach it.
// Windows only.
#pragma once

#include <windows.h>

// The main window's handle, or null before it exists and after it is gone.
HWND GetMainHwnd();
void SetMainHwnd(HWND window);

// The main frame's accelerator table (the standard editing keys), or null.
HACCEL GetMainAccelerators();
void SetMainAccelerators(HACCEL table);
