// The player's owner-drawn menus: frames that carry the window property
// "XPWndProp_MenuXP" get their pop-up and menu-bar items drawn in a flat
// style, with the icons of script menu commands, and their pop-up windows
// framed by a thread hook that subclasses every menu window the system
// creates. The frame forwards WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM
// and WM_MENUCHAR here. Windows only; GUI thread only.
#pragma once

#include <windows.h>

#include <string>

// The thread hook is reference-counted (declared in shell_services.h):
// InstallMenuHook / RemoveMenuHook.

// A zeroed MENUITEMINFOW with its size set.
inline MENUITEMINFOW MenuItemInfo()
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    return info;
}

void SetOwnerDrawnMenus(HWND frame, bool enable);
bool UsesOwnerDrawnMenus(HWND frame);

// Makes the items of a menu owner-drawn, remembering their texts and giving
// them their sizes. Nothing when enable is false; the system menu stays as
// it is.
void ConvertMenuToOwnerDraw(HWND frame, HMENU menu, bool enable, bool menu_bar);
// The frame's menu bar, after a script changed it.
void UpdateOwnerDrawnMenuBar(HWND frame);

void MeasureMenuItem(MEASUREITEMSTRUCT* item);
void DrawMenuItem(const DRAWITEMSTRUCT* item, HWND window);
bool IsOwnerDrawnPopup(HMENU menu);
// WM_MENUCHAR for an owner-drawn pop-up: MAKELRESULT(index, MNC_EXECUTE) for
// the first item whose mnemonic is the character, else 0.
LRESULT FindMenuMnemonic(HMENU menu, wchar_t character, UINT flags);

// The text an item had before it became owner-drawn (by command id, or by
// sub-menu handle); empty when it was never converted.
std::wstring OwnerDrawnItemText(UINT id);
std::wstring OwnerDrawnPopupText(HMENU submenu);

// An off-screen copy of part of a DC, copied back when it goes.
class CMemDC {
public:
    // rect: the area to draw; an empty one means the DC's clip box.
    CMemDC(HDC target, const RECT& rect);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    HDC dc() const { return dc_; }
    const RECT& rect() const { return rect_; }

private:
    HDC target_;
    RECT rect_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
};
