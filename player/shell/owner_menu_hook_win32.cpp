// The thread hook that notices the system's pop-up menu windows ("#32768")
// while an owner-drawn frame is in front, and the subclass that paints their
// flat frame (and, on old systems, their shadow).
#include <unordered_map>

#include "callback_guard.h"
#include "owner_menu.h"
#include "owner_menu_state_win32.h"
#include "shell_services.h"
#include "small_dialogs.h"
#include "window.h"

namespace {

// The window's previous procedure is kept under this property, so its presence also marks a window
// as already subclassed.
const wchar_t kOldProcProp[] = L"XPWndProp_OldProc";
constexpr UINT kMenuWindowCreate = 0x01E2;  // sent to a menu window as it is created
constexpr int kShadow = 4;

// One record per subclassed menu window, keyed by its handle. The record owns its bitmap, which
// DeleteRecord or the next CaptureUnder frees.
struct MenuWindowRecord {
    HWND hwnd = nullptr;
    // In window coordinates and without the shadow, because the shadow strips are placed against
    // its right and bottom edges.
    RECT painted = {0, 0, 0, 0};
    // The screen position last seen in WM_WINDOWPOSCHANGING, after the one-pixel shift;
    // CaptureUnder copies the screen from here.
    int x = -0xFFFF, y = -0xFFFF;
    HBITMAP under = nullptr;  // the screen below the window, for the shadow
};

std::unordered_map<HWND, MenuWindowRecord> g_menu_windows;
HHOOK g_hook = nullptr;
int g_hook_refs = 0;

WNDPROC OldProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOldProcProp)); }

// Undoes SubclassMenuWindow and frees the bitmap. References to the record dangle afterwards, so a
// caller must not touch it again.
void DeleteRecord(HWND hwnd)
{
    auto it = g_menu_windows.find(hwnd);
    if (it == g_menu_windows.end()) return;
    if (WNDPROC old = OldProc(hwnd)) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropW(hwnd, kOldProcProp);
    }
    if (it->second.under) DeleteObject(it->second.under);
    g_menu_windows.erase(it);
}

void CaptureUnder(MenuWindowRecord& record)
{
    RECT client;
    GetClientRect(record.hwnd, &client);
    // The margin reaches past the client area towards the frame and shadow, since DrawShadowStrip
    // skips pixels that lie outside the bitmap. A 200 by 100 client gives a 210 by 110 bitmap.
    int width = client.right + 10, height = client.bottom + 10;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bitmap's origin is the window's corner, so the same coordinates address a pixel in the
    // window DC and in this copy.
    BitBlt(memory, 0, 0, width, height, screen, record.x, record.y, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (record.under) DeleteObject(record.under);
    record.under = bitmap;
}

void FrameRect(HDC dc, const RECT& r, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    // The null brush leaves the interior alone, so items already drawn survive when the frame is
    // painted over them.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

// The pop-up joins the open menu-bar item when it hangs one pixel under it.
void JoinOpenBarItem(HDC dc, HWND hwnd)
{
    const RECT& bar = OwnerMenuState().open_bar_item;
    if (IsRectEmpty(&bar)) return;
    RECT window;
    GetWindowRect(hwnd, &window);
    // Matches the one-pixel lift in WM_WINDOWPOSCHANGING: with the bar item's bottom at 42, a
    // pop-up placed at 42 is moved to 41 and joins.
    if (window.top != bar.bottom - 1) return;
    HPEN pen = CreatePen(PS_SOLID, 1, AdjustSysColor(COLOR_BTNFACE, 20, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, bar.left - window.left + 1, 0, nullptr);
    // LineTo leaves out its end point. For a bar item from 100 to 160 and a window starting at
    // 100, pixels 1 to 54 of the top edge are overdrawn.
    LineTo(dc, bar.right - window.left - 5, 0);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintFrame(MenuWindowRecord& record, HDC dc, bool join)
{
    RECT window;
    GetWindowRect(record.hwnd, &window);
    RECT r = {0, 0, window.right - window.left, window.bottom - window.top};
    bool shadow = MenusNeedOwnShadow();
    // The window was enlarged for the shadow, so the frame must stop short of it: a 204 by 104
    // window gets a 200 by 100 frame.
    if (shadow) {
        r.right -= kShadow;
        r.bottom -= kShadow;
    }
    record.painted = r;
    FrameRect(dc, r, GetSysColor(COLOR_3DDKSHADOW));
    for (int i = 0; i < 2; i++) {
        InflateRect(&r, -1, -1);
        FrameRect(dc, r, AdjustSysColor(COLOR_BTNFACE, 75, 0));
    }
    if (join) JoinOpenBarItem(dc, record.hwnd);
    if (!shadow || !record.under) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, record.under);
    const RECT& p = record.painted;
    // The corner belongs to the right strip alone. A 200 by 100 frame gives a right strip of x 200
    // to 204, y 4 to 104, and a bottom strip of x 4 to 200, y 100 to 104.
    RECT right = {p.right, p.top + kShadow, p.right + kShadow, p.bottom + kShadow};
    RECT bottom = {p.left + kShadow, p.bottom, p.right, p.bottom + kShadow};
    DrawShadowStrip(dc, source, right, true);
    DrawShadowStrip(dc, source, bottom, false);
    SelectObject(source, old);
    DeleteDC(source);
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return classlib::GuardCallback("MenuWindowProc", LRESULT(0), [&]() -> LRESULT {
        // Read before the switch, because DeleteRecord removes the property while the message must
        // still reach this procedure.
        WNDPROC old = OldProc(hwnd);
        auto it = g_menu_windows.find(hwnd);
        if (!old) return DefWindowProcW(hwnd, msg, wparam, lparam);
        if (it == g_menu_windows.end()) return CallWindowProcW(old, hwnd, msg, wparam, lparam);
        MenuWindowRecord& record = it->second;
        switch (msg) {
        case WM_ERASEBKGND:
            // Once the menu is visible the screen holds the menu itself, so the background is
            // copied only before that.
            if (!IsWindowVisible(hwnd)) CaptureUnder(record);
            break;
        case WM_SHOWWINDOW:
            if (!wparam) DeleteRecord(hwnd);
            break;
        case WM_WINDOWPOSCHANGING: {
            WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lparam);
            // The window grows here and WM_NCCALCSIZE takes the same amount off the client area,
            // so the items keep their room. Both places must use the same amount.
            if (MenusNeedOwnShadow() && !(pos->flags & SWP_NOSIZE)) {
                pos->cx += kShadow;
                pos->cy += kShadow;
            }
            if (!(pos->flags & SWP_NOMOVE)) {
                pos->y -= 1;
                record.x = pos->x;
                record.y = pos->y;
            }
            break;
        }
        case WM_NCDESTROY:
            DeleteRecord(hwnd);
            return CallWindowProcW(old, hwnd, msg, wparam, lparam);
        case WM_NCCALCSIZE: {
            LRESULT result = CallWindowProcW(old, hwnd, msg, wparam, lparam);
            if (MenusNeedOwnShadow()) {
                // Valid for both forms of the message, since NCCALCSIZE_PARAMS begins with the
                // window's RECT.
                RECT* client = reinterpret_cast<RECT*>(lparam);
                client->right -= kShadow;
                client->bottom -= kShadow;
            }
            return result;
        }
        case WM_NCPAINT: {
            HDC dc = GetWindowDC(hwnd);
            // The previous procedure is not called for this message, which keeps the system's own
            // frame from being drawn.
            PaintFrame(record, dc, true);
            ReleaseDC(hwnd, dc);
            return 0;
        }
        case WM_PAINT: {
            // Some systems draw the pop-up's edge inside the client area: the
            // flat frame goes over it again.
            LRESULT result = CallWindowProcW(old, hwnd, msg, wparam, lparam);
            // Looked up afresh because the call above can handle nested messages that delete the
            // record, leaving the earlier reference dangling.
            auto again = g_menu_windows.find(hwnd);
            if (again == g_menu_windows.end()) return result;
            HDC dc = GetWindowDC(hwnd);
            PaintFrame(again->second, dc, true);
            ReleaseDC(hwnd, dc);
            return result;
        }
        case WM_PRINT: {
            // Compared after the call: the bar item is joined only if the count changed, meaning
            // items were drawn during this print.
            unsigned drawn = OwnerMenuState().drawn_items;
            LRESULT result = CallWindowProcW(old, hwnd, msg, wparam, lparam);
            auto again = g_menu_windows.find(hwnd);
            if (again != g_menu_windows.end())
                PaintFrame(again->second, reinterpret_cast<HDC>(wparam), OwnerMenuState().drawn_items != drawn);
            return result;
        }
        default:
            break;
        }
        return CallWindowProcW(old, hwnd, msg, wparam, lparam);
    });
}

bool IsOwnerDrawnFrameInFront()
{
    HWND front = GetForegroundWindow();
    return front && classlib::Window::FromHandle(front) && UsesOwnerDrawnMenus(front);
}

bool IsMenuWindow(HWND hwnd)
{
    // Room for nine characters and the terminator. A longer class name is cut to nine and still
    // cannot equal the six-character "#32768".
    wchar_t name[10] = {};
    GetClassNameW(hwnd, name, 10);
    return wcscmp(name, L"#32768") == 0;
}

void SubclassMenuWindow(HWND hwnd)
{
    MenuWindowRecord& record = g_menu_windows[hwnd];
    record.hwnd = hwnd;
    // Either creation message can lead here. Subclassing twice would store MenuWindowProc as its
    // own predecessor and make it call itself without end.
    if (GetPropW(hwnd, kOldProcProp)) return;
    LONG_PTR old = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    // Set before the swap, so that MenuWindowProc finds its predecessor from its first message on.
    SetPropW(hwnd, kOldProcProp, reinterpret_cast<HANDLE>(old));
    if (!SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuWindowProc))) {
        RemovePropW(hwnd, kOldProcProp);
        g_menu_windows.erase(hwnd);
    }
}

LRESULT CALLBACK MenuHookProc(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HC_ACTION) {
        classlib::GuardCallback("MenuHookProc", [&] {
            const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
            if ((call->message == WM_CREATE || call->message == kMenuWindowCreate) && IsOwnerDrawnFrameInFront() &&
                IsMenuWindow(call->hwnd))
                SubclassMenuWindow(call->hwnd);
        });
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

void InstallMenuHook()
{
    g_hook_refs++;
    // No module handle is needed for a hook on the program's own thread. If an earlier attempt
    // failed, the next call tries again.
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CALLWNDPROC, MenuHookProc, nullptr, GetCurrentThreadId());
}

void RemoveMenuHook()
{
    // Surplus calls are ignored and the count stays at zero or above. Only the last release
    // restores the remaining windows and removes the hook.
    if (g_hook_refs == 0 || --g_hook_refs > 0) return;
    while (!g_menu_windows.empty()) DeleteRecord(g_menu_windows.begin()->first);
    if (g_hook) UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
}

bool MenusNeedOwnShadow()
{
    // Windows XP (code 8) and later give menus a shadow of their own; code 5
    // stands for the NT versions after XP as well.
    int code = GetOsVersionCode();
    return code != 0 && code < 8 && code != 5;
}

void DrawShadowStrip(HDC dc, HDC source, const RECT& strip, bool vertical)
{
    // Line 0 is the outermost: the rightmost column or the lowest row.
    for (int y = strip.top; y < strip.bottom; y++) {
        for (int x = strip.left; x < strip.right; x++) {
            int line = vertical ? strip.right - 1 - x : strip.bottom - 1 - y;
            int distance = vertical ? y - strip.top : x - strip.left;
            // Without a source the DC's own pixels are read, so drawing the same strip twice
            // darkens it twice.
            COLORREF under = GetPixel(source ? source : dc, x, y);
            if (under == CLR_INVALID) continue;
            SetPixel(dc, x, y, COLORREF(DarkenColor(MenuColor(under), MenuShadowPercent(line, distance))));
        }
    }
}
