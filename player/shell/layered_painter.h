// Paints the main Flash control into a layered window (or a window region)
// when the window shape is transparent. Windows only.
#pragma once

#include <windows.h>

#include "shockwave_flash.h"

class CLayeredPainter {
public:
    CLayeredPainter(HWND main_window, HWND control_window);
    virtual ~CLayeredPainter();
    CLayeredPainter(const CLayeredPainter&) = delete;
    CLayeredPainter& operator=(const CLayeredPainter&) = delete;

    void Paint(IShockwaveFlash* control, const RECT* update, const RECT* sprite);
    void Resize();

private:
    HWND main_window_;
    HWND control_window_;
};
