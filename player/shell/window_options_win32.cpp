/*
 * Applies project settings to the live main window and its control: styles, placement, shape,
 * menus, and the mouse and key filters. The choices come mostly from the rule and layout
 * functions, while this code gathers their inputs from Win32 and performs the chosen action. A
 * drag spans several messages, so its state (pending and capturing flags, press point, window
 * rectangle at the press) lives in the host. Both filters answer 1 to let the control have the
 * message and 0 to withhold it.
 */
#include "window_options.h"

#include <vector>

#include "app_archive.h"
#include "file_system.h"
#include "flash_host_window.h"
#include "mask_region.h"
#include "movie_files.h"
#include "objects/desktop/main_window_win32.h"
#include "player_state.h"
#include "window_input_rules.h"
#include "window_layout.h"
#include "work_folder.h"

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
    // The window is not shown again in this function; each action in ApplyWindowSizeAndPosition
    // ends by showing it.
    ShowWindow(window, SW_HIDE);
    // Clearing comes before setting because a bit may be in both masks: the popup bit is always in
    // remove, and for a borderless window also in add, where it must win.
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
    // A client rectangle starts at 0,0, so right and bottom are its width and height. An outer
    // size of 816 by 639 around a client of 800 by 600 gives a frame of 16 by 39.
    in.frameWidth = (r.right - r.left) - client.right;
    in.frameHeight = (r.bottom - r.top) - client.bottom;
    in.sizeMode = s.windowSize;
    in.anchor = s.pos;
    in.width = s.width;
    in.height = s.height;
    in.x = s.x;
    in.y = s.y;
    // Only size modes 0 and 2 use the stage size. With an empty path or a missing file it stays 0,
    // and ComputeWindowPlacement then keeps the window's present size.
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
        // Moving comes before maximizing, so for a window not yet maximized this rectangle is the
        // one it returns to when restored.
        MoveWindow(window, t.left, t.top, t.right - t.left, t.bottom - t.top, FALSE);
        ShowWindow(window, SW_MAXIMIZE);
        break;
    case PlacementAction::ShowOnly:
        ShowWindow(window, SW_SHOW);
        break;
    }
}


double GetClientAspectRatio(HWND window)
{
    RECT client;
    // A client area without height, as in a minimized window, answers 0 instead of dividing by
    // zero, so callers must be ready for a ratio of 0.
    if (!GetClientRect(window, &client) || client.bottom <= 0) return 0;
    return double(client.right) / double(client.bottom);
}

void ApplyTopMost(HWND window, uint32_t behaviour_flags, bool show)
{
    if (behaviour_flags & 0x10) ShowWindow(window, SW_MINIMIZE);
    // Only the stacking order and visibility change, as the position and size are ignored. A clear
    // flag takes the window out of the top-most group, which undoes an earlier call that set it.
    SetWindowPos(window, (behaviour_flags & 0x100) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_NOREDRAW));
}


// --- Shape ------------------------------------------------------------------

HRGN ReadMaskRegion(const std::string& mask_path, HWND main_window, CShockwaveFlash* host)
{
    HANDLE file = CreateFileA(mask_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    std::vector<uint8_t> bytes;
    DWORD size = GetFileSize(file, nullptr);
    bool read = false;
    if (size != INVALID_FILE_SIZE) {
        // Running out of memory is caught here so that the file handle below is still closed; it
        // then counts as a failed read, as does a file that yields fewer bytes than its size.
        try {
            bytes.resize(size);
            DWORD got = 0;
            read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
        } catch (const std::bad_alloc&) {
        }
    }
    CloseHandle(file);
    std::vector<uint8_t> region_data;
    if (!read || !ParseMaskFile(bytes.data(), bytes.size(), region_data)) return nullptr;

    RECT client = {0, 0, 0, 0};
    int scale_mode = 0, stage_w = 0, stage_h = 0;
    if (host && host->hwnd()) {
        GetClientRect(host->hwnd(), &client);
        scale_mode = host->GetScaleMode();
        stage_w = host->stageWidth();
        stage_h = host->stageHeight();
    }
    RECT window = {0, 0, 0, 0};
    GetWindowRect(main_window, &window);
    // Window regions are measured from the window's outer corner, not from the client area. The
    // outer corner in client coordinates gives the offset between them: a window at 100,100 whose
    // client area starts at 108,131 gives -8,-31.
    POINT corner = {window.left, window.top};
    ScreenToClient(main_window, &corner);
    MaskTransform t = ComputeMaskTransform(scale_mode, stage_w, stage_h, client.right, client.bottom, corner.x,
                                           corner.y);
    XFORM xform = {t.scaleX, 0, 0, t.scaleY, t.dx, t.dy};
    // The zero terms mean scaling and shifting only, with no rotation or shear. The caller owns
    // the returned region until SetWindowRgn accepts it.
    return ExtCreateRegion(&xform, DWORD(region_data.size()), reinterpret_cast<const RGNDATA*>(region_data.data()));
}

LRESULT ApplyWindowShape(HWND main_window, CShockwaveFlash* host, const ProjectSettings& appearance)
{
    // For shape 2, a refused name, a missing file or an unreadable mask leaves the region the
    // window already has.
    if (appearance.windowShape == 2) {
        // Masks are only ever written under plain file names.
        if (IsSafeEntryName(appearance.maskFile)) {
            std::string path = GetTempFolderPath() + appearance.maskFile + ".msk";
            if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                if (HRGN region = ReadMaskRegion(path, main_window, host)) {
                    // Once SetWindowRgn succeeds the system owns the region and it must not be
                    // deleted; only a refused one is still ours to free.
                    if (SetWindowRgn(main_window, region, TRUE)) UpdateWindow(main_window);
                    else DeleteObject(region);
                }
            }
        }
    } else {
        SetWindowRgn(main_window, nullptr, TRUE);
    }
    const bool transparent = appearance.windowShape == 1 || appearance.windowShape == 3;
    return host && host->hwnd() ? SendMessageW(host->hwnd(), WM_SETTRANSPARENT, transparent ? 1 : 0, 0) : 0;
}

// --- Help file and background ----------------------------------------------

void ApplyMiscAppearance(HWND main_window, const ProjectSettings& sound_and_help)
{
    // Without this flag the stored help path keeps its earlier value.
    if (sound_and_help.soundHelpFlags & 0x1000)
        AppHelpFilePath() = ExtractFromArchive(std::string(), sound_and_help.helpFile);
    if (main_window) SendMessageW(main_window, WM_SETBGCOLOR, 0, LPARAM(sound_and_help.soundHelpFlags));
}

// --- System menu ------------------------------------------------------------

void AppendMenuEntries(HMENU target, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Separator:
            AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
            break;
        case MenuEntry::Item:
            AppendMenuA(target, MF_STRING, e.id, e.text.c_str());
            break;
        case MenuEntry::Popup: {
            HMENU popup = CreatePopupMenu();
            // The popup is filled by recursion, one level per nested table. Once attached it
            // belongs to the parent menu and is destroyed with it, so the handle is not kept.
            AppendMenuEntries(popup, e.children);
            AppendMenuA(target, MF_POPUP | MF_STRING, UINT_PTR(popup), e.text.c_str());
            break;
        }
        }
    }
}

void CopyMenuItems(HMENU target, HMENU source)
{
    const int count = GetMenuItemCount(source);
    for (int i = 0; i < count; ++i) {
        char text[260] = {};
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // On input this is the buffer's size, on output the text's length, so it has to be set
        // afresh for each item. Longer texts are cut to fit.
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(source, UINT(i), TRUE, &info)) continue;
        if (info.fType & MFT_SEPARATOR) {
            AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
        } else if (info.hSubMenu) {
            // The sub-menu is rebuilt rather than shared: destroying a menu destroys its attached
            // popups, so one handle in two menus would be left dangling in the second.
            HMENU popup = CreatePopupMenu();
            CopyMenuItems(popup, info.hSubMenu);
            AppendMenuA(target, MF_POPUP | MF_STRING, UINT_PTR(popup), text);
        } else if ((info.fType & (MFT_BITMAP | MFT_OWNERDRAW)) == 0) {
            AppendMenuA(target, MF_STRING, info.wID, text);
        }
    }
}

void ApplySystemMenuOptions(HWND main_window, uint32_t items, int entries_to_keep)
{
    // FALSE asks for the window's own modifiable copy of the menu; TRUE would reset it to the
    // default.
    HMENU menu = GetSystemMenu(main_window, FALSE);
    if (!menu) return;
    if (entries_to_keep < 0) entries_to_keep = 0;
    // Deleting at a fixed position moves later entries up: with 9 entries and 7 to keep, index 7
    // is deleted twice. This also drops options appended by an earlier call, so repeated calls do
    // not pile up. The break keeps a failed delete from looping forever.
    while (GetMenuItemCount(menu) > entries_to_keep)
        if (!DeleteMenu(menu, UINT(entries_to_keep), MF_BYPOSITION)) break;
    AppendMenuEntries(menu, SystemMenuEntries(items));
}

// --- Input filters ----------------------------------------------------------

namespace {

void ShowPlayerMenu(HWND main_window, CShockwaveFlash* host, int x, int y)
{
    HMENU menu = GetSystemMenu(main_window, FALSE);
    if (!menu) return;
    POINT at = {x, y};
    ClientToScreen(main_window, &at);
    // Sent before the menu opens, which gives the host its chance to update the entries' states.
    SendMessageW(host->hwnd(), WM_INITMENUPOPUP, WPARAM(menu), 0xFFFF);
    // With TPM_RETURNCMD the call waits and returns the chosen id instead of posting a command; 0
    // means nothing was chosen. The id can then be routed: 20025 goes to the control, while other
    // ids go to the window as system commands, since this is its system menu.
    UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, main_window, nullptr));
    if (IsControlMenuCommand(id)) SendMessageW(host->hwnd(), WM_COMMAND, id, 0);
    else if (id != 0) SendMessageW(main_window, WM_SYSCOMMAND, id, 0);
}

}  // namespace

int FilterMouseMessage(HWND main_window, CShockwaveFlash* host, const ProjectSettings& interaction, UINT msg,
                       WPARAM key_flags, int x, int y)
{
    switch (ChooseMouseFilterStep(msg, interaction.lBtnClk, interaction.rBtnClk)) {
    case MouseFilterStep::Pass:
        return 1;
    case MouseFilterStep::Swallow:
        return 0;
    case MouseFilterStep::BeginDrag:
        // When the control has a region, a press outside it passes through without preparing a
        // drag.
        if (host->controlRegion() && !PtInRegion(host->controlRegion(), x, y)) return 1;
        host->previousCapture = GetCapture();
        host->dragPending = 1;
        // Screen coordinates are needed because client coordinates would shift along with the
        // window being dragged.
        GetCursorPos(&host->pressPoint);
        GetWindowRect(main_window, &host->pressWindowRect);
        // The press only prepares a drag and still reaches the control. With capture dropped here,
        // a capture found on the next move was taken since, for instance by the control handling
        // the press, and then no drag starts.
        SetCapture(nullptr);
        return 1;
    case MouseFilterStep::DragMove:
        if (host->dragPending && !GetCapture()) {
            host->capturing = 1;
            SetCapture(host->hwnd());
        }
        // Cleared on the first move either way, so whether a drag starts is decided once per
        // press.
        host->dragPending = 0;
        if (host->capturing) {
            if (key_flags & MK_LBUTTON) {
                POINT now;
                GetCursorPos(&now);
                const RECT& r = host->pressWindowRect;
                // The position is the one at the press plus the cursor's whole travel, so errors
                // do not add up over many moves: left edge 200, pressed at x 500, cursor now at
                // 530 gives 230.
                SetWindowPos(main_window, nullptr, r.left + now.x - host->pressPoint.x,
                             r.top + now.y - host->pressPoint.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
                return 0;
            }
            // Still capturing with the button up means the drag ended without its release being
            // handled here, so capture goes back to whoever held it at the press.
            if (host->previousCapture) SetCapture(host->previousCapture);
            else ReleaseCapture();
            host->capturing = 0;
        }
        return 1;
    case MouseFilterStep::EndDrag:
        host->dragPending = 0;
        host->capturing = 0;
        return 1;
    case MouseFilterStep::PlayerMenu:
        ShowPlayerMenu(main_window, host, x, y);
        return 0;
    case MouseFilterStep::ClickAsLeft:
        SendMessageW(host->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(host->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        // Both messages have been fully handled by now, so this tells whether the host holds
        // capture after the simulated click; only then is the right press passed on as well.
        return GetCapture() == host->hwnd() ? 1 : 0;
    }
    return 1;
}

int FilterKeyMessage(HWND window, CShockwaveFlash*, const ProjectSettings& interaction, UINT msg, WPARAM key_code)
{
    // A null or already destroyed window is replaced by the main window as the one to close.
    HWND target = window && IsWindow(window) ? window : GetMainHwnd();
    KeyFilterInput in;
    in.msg = msg;
    in.key = uint32_t(key_code);
    in.keyPress = interaction.keyPress;
    in.exitKeys = interaction.exitKeys;
    in.hotKeyCode = interaction.hotKeyCode;
    in.hotKeyModifiers = interaction.hotKeyModifiers;
    // GetKeyState is negative while the key is down. It follows the messages this thread has taken
    // from its queue, so it fits the key message being filtered.
    if (GetKeyState(VK_SHIFT) < 0) in.modifiersDown |= kHotKeyShift;
    if (GetKeyState(VK_CONTROL) < 0) in.modifiersDown |= kHotKeyCtrl;
    if (GetKeyState(VK_MENU) < 0) in.modifiersDown |= kHotKeyAlt;
    KeyFilterStep step = ChooseKeyFilterStep(in);
    // Posted rather than sent, so the window closes after this filter has returned and not in the
    // middle of the control's key handling.
    if (step.close && target) PostMessageW(target, WM_CLOSE, 0, 0);
    return step.pass ? 1 : 0;
}
