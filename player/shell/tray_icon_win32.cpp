/*
 * Keeps the player's single notification icon in step with the shell and acts on the mouse
 * messages it sends back. The icon's state lives in one shared object: an image must be set before
 * the icon can be shown, and changes to the tip or image reach the screen only through an update
 * while it is shown. Mouse messages enter from the frame and either drive the built-in toggle and
 * menu or call a script handler, depending on the default handling switch.
 */
#include "tray_icon_win32.h"

#include <shellapi.h>

#include <cstring>

#include "engine/vm/vm.h"
#include "flash_host_window.h"
#include "main_frame.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_handler.h"
#include "player_menu_entries.h"
#include "player_state.h"
#include "shell_services.h"
#include "tray_icon.h"
#include "window_options.h"

namespace {

// The notification data as the shell of the player's oldest supported
// systems knows it (tips of 128, balloons of 256 bytes).
constexpr DWORD kNotifyIconDataSize = 488;
// Holds for 32-bit builds: the fields before the tip take 24 bytes, then 128 for the tip, 8 for
// the state, 256 for the balloon, 4 for the timeout, 64 for the title and 4 for the flags, 488 in
// all. With 64-bit handles the offsets shift and the build stops here.
static_assert(offsetof(NOTIFYICONDATAA, dwInfoFlags) + sizeof(DWORD) == kNotifyIconDataSize,
              "the ANSI notification data up to the balloon flags");

// The smaller of the text's own limit and the buffer less one wins, which leaves room for the
// closing zero. For a tip both come to 127.
void CopyText(char* target, size_t capacity, const std::string& text, size_t max)
{
    std::string cut = CutTrayText(text, max < capacity - 1 ? max : capacity - 1);
    std::memcpy(target, cut.c_str(), cut.size() + 1);
}

// The shell knows an icon by its window and id together, so adding, changing and deleting all
// start from here. Only the fields named in the flags are read.
NOTIFYICONDATAA NotifyData(HWND main, UINT flags)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = kNotifyIconDataSize;
    data.hWnd = main;
    data.uID = kTrayNotifyId;
    data.uFlags = flags;
    return data;
}

}  // namespace

CTrayIcon& TrayIcon()
{
    static CTrayIcon icon;
    return icon;
}

CTrayIcon::~CTrayIcon()
{
    if (icon_) DestroyIcon(icon_);
}

BOOL CTrayIcon::Show()
{
    HWND main = GetMainHwnd();
    if (!main || shown || !icon_) return 0;
    NOTIFYICONDATAA data = NotifyData(main, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = icon_;
    CopyText(data.szTip, sizeof data.szTip, tip, kTrayTipMax);
    // A failed add leaves the icon marked as not shown, so a later call can try again.
    shown = Shell_NotifyIconA(NIM_ADD, &data) ? 1 : 0;
    return shown;
}

BOOL CTrayIcon::Hide()
{
    HWND main = GetMainHwnd();
    if (!main || !shown) return 0;
    NOTIFYICONDATAA data = NotifyData(main, 0);
    BOOL removed = Shell_NotifyIconA(NIM_DELETE, &data);
    // If the shell refuses the removal, the icon still counts as shown.
    shown = removed ? 0 : 1;
    return removed;
}

BOOL CTrayIcon::Update()
{
    HWND main = GetMainHwnd();
    if (!main || !shown) return 0;
    NOTIFYICONDATAA data = NotifyData(main, NIF_ICON | NIF_TIP);
    data.hIcon = icon_;
    CopyText(data.szTip, sizeof data.szTip, tip, kTrayTipMax);
    return Shell_NotifyIconA(NIM_MODIFY, &data);
}

BOOL CTrayIcon::ShowBalloon()
{
    HWND main = GetMainHwnd();
    if (!main || !shown) return 0;
    NOTIFYICONDATAA data = NotifyData(main, NIF_INFO);
    CopyText(data.szInfo, sizeof data.szInfo, balloonText, kBalloonTextMax);
    CopyText(data.szInfoTitle, sizeof data.szInfoTitle, balloonTitle, kBalloonTitleMax);
    data.uTimeout = UINT(balloonTimeout);
    data.dwInfoFlags = DWORD(balloonIcon);
    return Shell_NotifyIconA(NIM_MODIFY, &data);
}

// Takes over the handle and destroys the one it replaces. Passing the current handle again must
// not destroy it, hence the comparison. An icon already on screen changes only with the next
// Update.
BOOL CTrayIcon::SetIcon(HICON icon)
{
    if (!GetMainHwnd() || !icon) return 0;
    if (icon_ && icon_ != icon) DestroyIcon(icon_);
    icon_ = icon;
    return 1;
}

BOOL CTrayIcon::LoadIconFile(const char* path)
{
    if (!GetMainHwnd() || !path) return 0;
    HANDLE loaded = LoadImageA(nullptr, path, IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    // A file that fails to load gives null, which SetIcon refuses, so the previous icon stays.
    return SetIcon(static_cast<HICON>(loaded));
}

BOOL CTrayIcon::SetBalloonIcon(const char* name)
{
    if (!GetMainHwnd() || !name) return 0;
    balloonIcon = BalloonIconFromName(name);
    return 1;
}

void ToggleWindowVisibility(HWND window)
{
    switch (ChooseToggleAction(IsWindowVisible(window) != FALSE, IsIconic(window) != FALSE)) {
    case ToggleAction::ShowAndRestore:
        // Showing a window that was minimized before it was hidden brings it back still minimized,
        // so it is restored as a second step.
        ShowWindow(window, SW_SHOW);
        OpenIcon(window);
        break;
    case ToggleAction::MinimizeAndHide:
        // Hiding comes last, since a minimized window is still visible and keeps its taskbar
        // button.
        ShowWindow(window, SW_MINIMIZE);
        ShowWindow(window, SW_HIDE);
        break;
    case ToggleAction::Restore:
        OpenIcon(window);
        break;
    }
}

void FireTrayEvent(int index)
{
    CTrayIcon& tray = TrayIcon();
    // Mouse messages without an event arrive as index -1 and end here, as does everything before a
    // script context is set.
    if (!tray.scriptContext || index < 0 || index >= kTrayHandlerCount) return;
    ScriptValue handler = tray.handlers[index];
    if (handler.tag != TagFunction) return;
    ScriptVM* vm = tray.scriptContext;
    CallScriptHandler(vm, handler, [&](HandlerCall& call) { call.self = vm_global(vm, "_Tray_"); });
}

LRESULT OnTrayMouseMessage(HWND main, CShockwaveFlash* host, UINT mouse_message, uint32_t items)
{
    if (!TrayIcon().defaultHandling) {
        FireTrayEvent(TrayEventIndex(mouse_message));
        return 0;
    }
    if (mouse_message == WM_LBUTTONDBLCLK) {
        ToggleWindowVisibility(main);
        return 0;
    }
    if (mouse_message != WM_RBUTTONUP) return 0;

    char text[260] = {};
    GetWindowTextA(main, text, sizeof text);
    HMENU menu = CreatePopupMenu();
    AppendMenuEntries(menu, TrayMenuEntries(items, TrayStateOf(IsWindowVisible(main) != FALSE, IsIconic(main) != FALSE),
                                            text));
    SetMenuDefaultItem(menu, kMenuTrayToggle, FALSE);
    // The host receives the menu before it opens.
    if (host && host->hwnd()) SendMessageW(host->hwnd(), WM_INITMENUPOPUP, WPARAM(menu), 0xFFFF);
    // Needed so that a click elsewhere closes the menu; the empty message posted afterwards
    // completes the switch, or the next menu could vanish at once.
    SetForegroundWindow(main);
    POINT at;
    GetCursorPos(&at);
    // The choice comes back as the return value instead of a WM_COMMAND, so it can be routed below
    // after the menu is destroyed.
    UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, main, nullptr));
    PostMessageW(main, WM_NULL, 0, 0);
    DestroyMenu(menu);

    switch (ChooseTrayCommandTarget(id)) {
    case TrayCommandTarget::CloseWindow:
        SendMessageW(main, WM_CLOSE, 0, 0);
        break;
    case TrayCommandTarget::ControlHost:
        if (host && host->hwnd()) SendMessageW(host->hwnd(), WM_COMMAND, id, 0);
        break;
    case TrayCommandTarget::ToggleWindow:
        ToggleWindowVisibility(main);
        break;
    case TrayCommandTarget::SystemCommand:
        SendMessageW(main, WM_SYSCOMMAND, id, 0);
        break;
    }
    return 0;
}

// --- The main frame's and start-up's hooks -----------------------------------

void ShowTrayIcon(HICON icon, const std::string& tip)
{
    CTrayIcon& tray = TrayIcon();
    // With a null icon the earlier image stays, but the tip is still replaced.
    tray.SetIcon(icon);
    tray.tip = tip;
    if (tray.shown) tray.Update();
    else tray.Show();
}

void HideTrayIcon() { TrayIcon().Hide(); }

void ReapplyTrayIcon()
{
    const ProjectSettings& s = ProjectSettingsRecord();
    HWND main = GetMainHwnd();
    if (!main || !(s.behaviourFlags & 0x1000)) {
        HideTrayIcon();
        return;
    }
    const int id = (s.behaviourFlags & 0x2) ? 128 : 198;
    // Loaded without sharing, so the handle may be owned and later destroyed by the tray icon.
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0);
    char text[260] = {};
    GetWindowTextA(main, text, sizeof text);
    ShowTrayIcon(static_cast<HICON>(icon), text);
}

void OnTrayNotify(LPARAM mouse_message)
{
    CMainFrame* frame = CMainFrame::Instance();
    HWND main = GetMainHwnd();
    if (!main) return;
    // Without a frame the host is null; the menu still works, but commands meant for the control
    // are dropped.
    OnTrayMouseMessage(main, frame ? &frame->GetFlashWnd() : nullptr, UINT(mouse_message),
                       ProjectSettingsRecord().contextMenu);
}
