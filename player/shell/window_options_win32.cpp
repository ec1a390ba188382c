#include "window_options.h"

#include "movie_files.h"
#include "window_layout.h"

// Still to come: the window shape from mask files, the system menu entries
// and the mouse and key filters of the interaction settings. Until then the
// filters pass every message to the control and those appliers leave the
// window as it is.

int FilterMouseMessage(HWND, CShockwaveFlash*, const ProjectSettings&, UINT, WPARAM, int, int) { return 1; }

int FilterKeyMessage(HWND, CShockwaveFlash*, const ProjectSettings&, UINT, WPARAM) { return 1; }

void ComputeWindowStyles(const ProjectSettings& appearance, DWORD* remove, DWORD* add, DWORD* ex_remove,
                         DWORD* ex_add)
{
    WindowStyleChange c = ComputeWindowStyleBits(appearance.borderStyle, appearance.borderIcons);
    *remove = c.remove;
    *add = c.add;
    *ex_remove = c.exRemove;
    *ex_add = c.exAdd;
}

void ApplyWindowStyles(HWND window, const ProjectSettings& appearance)
{
    DWORD remove, add, ex_remove, ex_add;
    ComputeWindowStyles(appearance, &remove, &add, &ex_remove, &ex_add);
    ShowWindow(window, SW_HIDE);
    SetWindowLongW(window, GWL_STYLE, LONG((DWORD(GetWindowLongW(window, GWL_STYLE)) & ~remove) | add));
    SetWindowLongW(window, GWL_EXSTYLE, LONG((DWORD(GetWindowLongW(window, GWL_EXSTYLE)) & ~ex_remove) | ex_add));
    SetWindowTextA(window, appearance.caption.c_str());
    SendMessageW(window, WM_SETSCALEMODE, 0, LPARAM(appearance.scaleMode));
}

void ApplyWindowSizeAndPosition(HWND window, const ProjectSettings& s, const std::string& movie_path)
{
    HDC screen = GetDC(nullptr);
    WindowPlacementInput in;
    in.screenWidth = GetDeviceCaps(screen, HORZRES);
    in.screenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    RECT r, client;
    GetWindowRect(window, &r);
    GetClientRect(window, &client);
    in.current = {r.left, r.top, r.right, r.bottom};
    in.frameWidth = (r.right - r.left) - client.right;
    in.frameHeight = (r.bottom - r.top) - client.bottom;
    in.sizeMode = s.windowSize;
    in.anchor = s.pos;
    in.width = s.width;
    in.height = s.height;
    in.x = s.x;
    in.y = s.y;
    DWORD attributes = movie_path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(movie_path.c_str());
    if ((in.sizeMode == 0 || in.sizeMode == 2) && attributes != INVALID_FILE_ATTRIBUTES)
        GetMovieSize(movie_path, in.stageWidth, in.stageHeight);

    WindowPlacement p = ComputeWindowPlacement(in);
    const PixelRect& t = p.rect;
    switch (p.action) {
    case PlacementAction::MoveAndShow:
    case PlacementAction::FullScreen:
        MoveWindow(window, t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
        ShowWindow(window, SW_SHOW);
        break;
    case PlacementAction::MoveMaximized:
        MoveWindow(window, t.left, t.top, t.right - t.left, t.bottom - t.top, FALSE);
        ShowWindow(window, SW_MAXIMIZE);
        break;
    case PlacementAction::ShowOnly:
        ShowWindow(window, SW_SHOW);
        break;
    }
}

LRESULT ApplyWindowShape(HWND, CShockwaveFlash*, const ProjectSettings&) { return 0; }

double GetClientAspectRatio(HWND window)
{
    RECT client;
    if (!GetClientRect(window, &client) || client.bottom <= 0) return 0;
    return double(client.right) / double(client.bottom);
}

void ApplyTopMost(HWND window, uint32_t behaviour_flags, bool show)
{
    if (behaviour_flags & 0x10) ShowWindow(window, SW_MINIMIZE);
    SetWindowPos(window, (behaviour_flags & 0x100) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_NOREDRAW));
}

void ApplyMiscAppearance(HWND, const ProjectSettings&) {}

void ApplySystemMenuOptions(HWND, uint32_t, int) {}
