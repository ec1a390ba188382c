// The main window's Flash control, found among the main window's
// descendants as the window its Flash host has taken over.
#include <windows.h>

#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/scripthost/script_host_win32.h"
#include "player/shell/flash_host_window.h"

namespace {

BOOL CALLBACK find_flash_host(HWND window, LPARAM found)
{
    auto* host = dynamic_cast<CShockwaveFlash*>(classlib::Window::FromHandle(window));
    if (!host || !host->control()) return TRUE;
    *(CShockwaveFlash**)found = host;
    return FALSE;
}

}  // namespace

IDispatch* MainFlashDispatch()
{
    HWND main = GetMainHwnd();
    if (!main) return nullptr;
    CShockwaveFlash* host = nullptr;
    EnumChildWindows(main, find_flash_host, (LPARAM)&host);
    IDispatch* dispatch = nullptr;
    if (!host || FAILED(host->control()->QueryInterface(IID_IDispatch, (void**)&dispatch))) return nullptr;
    return dispatch;
}
