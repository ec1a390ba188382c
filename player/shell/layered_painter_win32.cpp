#include "layered_painter.h"

// The transparent-window painter (off-screen surfaces on black and white,
// per-pixel alpha or a window region) fills these in; until then transparent
// mode paints like the normal window.
CLayeredPainter::CLayeredPainter(HWND main_window, HWND control_window)
    : main_window_(main_window), control_window_(control_window)
{
}

CLayeredPainter::~CLayeredPainter() = default;

void CLayeredPainter::Paint(IShockwaveFlash*, const RECT*, const RECT*) {}

void CLayeredPainter::Resize() {}
