// Paints the main Flash control into a layered window (or a window region)
// when the window shape is transparent: the control is drawn off-screen on
// black and on white, and the difference gives each pixel's alpha. Windows
// only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shockwave_flash.h"

// The user32 entry points of layered windows, looked up by name; the library
// is kept only when UpdateLayeredWindow is there.
class CLayeredApi {
public:
    typedef BOOL(WINAPI* SetLayeredWindowAttributesProc)(HWND, COLORREF, BYTE, DWORD);
    typedef BOOL(WINAPI* UpdateLayeredWindowProc)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                                  DWORD);
    CLayeredApi();
    virtual ~CLayeredApi();
    CLayeredApi(const CLayeredApi&) = delete;
    CLayeredApi& operator=(const CLayeredApi&) = delete;

    HMODULE module = nullptr;
    SetLayeredWindowAttributesProc setLayeredWindowAttributes = nullptr;
    UpdateLayeredWindowProc updateLayeredWindow = nullptr;
};

class CLayeredPainter {
public:
    enum Mode { kNoSurfaces = 0, kRegionMode = 1, kLayeredMode = 2 };

    CLayeredPainter(HWND main_window, HWND control_window);
    virtual ~CLayeredPainter();
    CLayeredPainter(const CLayeredPainter&) = delete;
    CLayeredPainter& operator=(const CLayeredPainter&) = delete;

    // update and sprite are client rectangles of the control, or null.
    void Paint(IShockwaveFlash* control, const RECT* update, const RECT* sprite);
    // The main window's size changed: surfaces of the new size.
    void Resize();

    int mode() const { return mode_; }

private:
    void CreateSurfaces();
    void FreeSurfaces(bool drop_style);
    void Render(IShockwaveFlash* control, HDC dc, long background);
    void ClipBoth(const RECT* box);
    void PaintLayered(IShockwaveFlash* control, const RECT* update, const RECT* sprite);
    void PaintRegion(IShockwaveFlash* control, const RECT* update);
    HRGN BuildRegion(const RECT& box);

    HWND main_window_;
    HWND control_window_;
    HDC black_dc_ = nullptr;
    HDC white_dc_ = nullptr;
    HBITMAP black_bitmap_ = nullptr;
    HBITMAP white_bitmap_ = nullptr;
    HGDIOBJ black_old_ = nullptr;
    HGDIOBJ white_old_ = nullptr;
    CLayeredApi api_;
    RECT window_rect_ = {0, 0, 0, 0};  // the main window in its client coordinates
    RECT client_rect_ = {0, 0, 0, 0};
    int off_x_ = 0, off_y_ = 0;        // client origin minus window origin
    int win_w_ = 0, win_h_ = 0;
    HRGN region_ = nullptr;
    uint32_t* black_bits_ = nullptr;
    uint32_t* white_bits_ = nullptr;
    int mode_ = kNoSurfaces;
};
