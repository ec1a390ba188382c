// Owner-drawn menu items: converting a menu's items (remembering their
// texts and sizes), measuring and drawing them, and their mnemonics.
// The system bitmaps (OBM_CHECK) are declared only on request.
#define OEMRESOURCE
#include <windows.h>

#include <algorithm>
#include <unordered_map>

#include "objects/desktop/script_hooks_win32.h"
#include "owner_menu.h"
#include "owner_menu_state_win32.h"

namespace {

const wchar_t kMenuXpProp[] = L"XPWndProp_MenuXP";
// Pop-up items have a 22 pixel strip for icon and check mark; the label starts at 30, which leaves
// a gap of 8 after the strip.
constexpr int kIconStrip = 22;
constexpr int kTextLeft = 30;

// The texts items had before they became owner-drawn.
std::unordered_map<UINT, std::wstring> g_item_texts;
// Keyed by menu handle. The system may reuse the handle of a destroyed menu, which is why
// DropStalePopupTexts runs before each conversion.
std::unordered_map<HMENU, std::wstring> g_popup_texts;

// One item as ReadItem finds it. The text is the remembered one, because the item itself is
// owner-drawn by then.
struct MenuItem {
    MENUITEMINFOW info = MenuItemInfo();
    std::wstring text;
    int position = -1;

    bool separator() const { return (info.fType & MFT_SEPARATOR) != 0; }
    bool checked() const { return (info.fState & MFS_CHECKED) != 0; }
    // MFS_GRAYED consists of two bits (value 3), so both must be set: a state of 2 alone does not
    // count as disabled.
    bool disabled() const { return (info.fState & MFS_GRAYED) == MFS_GRAYED; }
    bool is_default() const { return (info.fState & MFS_DEFAULT) != 0; }
    UINT id() const { return info.wID; }
};

// Sub-menu items are looked up by handle and the others by command id, so items of different menus
// with the same id share one text, the last one converted. An unknown item gives an empty text,
// and find adds no entry for it.
std::wstring RememberedText(const MENUITEMINFOW& info)
{
    if (info.hSubMenu) {
        auto it = g_popup_texts.find(info.hSubMenu);
        return it == g_popup_texts.end() ? std::wstring() : it->second;
    }
    auto it = g_item_texts.find(info.wID);
    return it == g_item_texts.end() ? std::wstring() : it->second;
}

// Reads by position. On failure the text and position of an earlier read stay in the item, so
// callers must not use it after false.
bool ReadItem(HMENU menu, int position, MenuItem& item)
{
    item.info = MenuItemInfo();
    item.info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
    if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &item.info)) return false;
    item.text = RememberedText(item.info);
    item.position = position;
    return true;
}

// The item a WM_DRAWITEM names: by command id, or by sub-menu handle.
bool FindItem(HMENU menu, UINT_PTR item_id, MenuItem& item)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        if (!ReadItem(menu, i, item)) continue;
        if (item.info.hSubMenu ? UINT_PTR(item.info.hSubMenu) == item_id : item.info.wID == UINT(item_id)) return true;
    }
    return false;
}

// Created on first use and then shared, so callers must not delete it. It differs from the normal
// menu font only in weight, which keeps both text styles alike.
HFONT BoldMenuFont()
{
    static HFONT bold = [] {
        LOGFONTW font = {};
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        return CreateFontIndirectW(&font);
    }();
    return bold;
}

// Measures with the font currently selected, so the caller selects the one it will draw with.
// DT_CALCRECT draws nothing and moves the right edge to the end of the text; the 1000 is just a
// starting width. Unless DT_NOPREFIX is given, the mnemonic's ampersand is not counted.
int TextWidth(HDC dc, const std::wstring& text, UINT extra_format = 0)
{
    RECT r = {0, 0, 1000, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | extra_format);
    return r.right - r.left;
}

void Fill(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Box(HDC dc, const RECT& r, COLORREF pen_color, COLORREF fill)
{
    HPEN pen = CreatePen(PS_SOLID, 1, pen_color);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    // LineTo leaves out the end point itself.
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Every case paints the whole item rectangle, which the off-screen bitmap needs because it starts
// without the target's pixels. Bar items keep 4 pixels at the right for a shadow: an item from 0
// to 60 has its body from 0 to 56 and its edge from 56 to 60.
void DrawBackground(HDC dc, const DRAWITEMSTRUCT* dis, const MenuItem& item, bool bar, HWND window)
{
    RECT rc = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    bool hot = (dis->itemState & ODS_HOTLIGHT) && !(dis->itemState & ODS_INACTIVE);
    RECT edge = {rc.right - 4, rc.top, rc.right, rc.bottom};
    RECT body = {rc.left, rc.top, rc.right - 4, rc.bottom};
    if (bar && selected) {
        Box(dc, body, GetSysColor(COLOR_3DDKSHADOW), AdjustSysColor(COLOR_BTNFACE, 20, 0));
        Fill(dc, edge, GetSysColor(COLOR_BTNFACE));
        RECT shadow = {edge.left, edge.top + 4, edge.right, edge.bottom};
        DrawShadowStrip(dc, nullptr, shadow, true);
        RECT screen;
        // Remembers, in screen coordinates, which bar item is open. DrawMenuItem empties the
        // record when that same item is next drawn unselected.
        if (GetMenuItemRect(window, reinterpret_cast<HMENU>(dis->hwndItem), UINT(item.position), &screen))
            OwnerMenuState().open_bar_item = screen;
    } else if ((!bar && selected) || (bar && hot)) {
        if (bar) Fill(dc, edge, GetSysColor(COLOR_BTNFACE));
        // A disabled item still shows the selection frame, but with a fill derived from the face
        // colour instead of the highlight.
        COLORREF fill = item.disabled() ? AdjustSysColor(COLOR_BTNFACE, 73, 0) : AdjustSysColor(COLOR_HIGHLIGHT, 70, -57);
        Box(dc, bar ? body : rc, GetSysColor(COLOR_HIGHLIGHT), fill);
    } else if (bar) {
        Fill(dc, rc, GetSysColor(COLOR_BTNFACE));
    } else {
        RECT strip = {rc.left, rc.top, rc.left + kIconStrip, rc.bottom};
        RECT face = {rc.left + kIconStrip, rc.top, rc.right, rc.bottom};
        Fill(dc, strip, AdjustSysColor(COLOR_BTNFACE, 20, 0));
        Fill(dc, face, AdjustSysColor(COLOR_BTNFACE, 75, 0));
    }
}

void DrawText(HDC dc, const DRAWITEMSTRUCT* dis, const MenuItem& item, bool bar)
{
    RECT rc = dis->rcItem;
    // Disabled wins over inactive, so a disabled item looks the same whether or not its window is
    // active.
    COLORREF color = item.disabled() ? AdjustSysColor(COLOR_BTNFACE, -18, 0)
                     : (dis->itemState & ODS_INACTIVE) ? GetSysColor(COLOR_BTNSHADOW)
                                                       : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    UINT prefix = 0;
    // Starts as TRUE, so mnemonics stay underlined if the setting cannot be read. They are hidden
    // only when the item asks for it and the system does not want them shown at all times.
    BOOL cues = TRUE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    if ((dis->itemState & ODS_NOACCEL) && !cues) prefix = DT_HIDEPREFIX;
    if (bar) {
        RECT r = {rc.left, rc.top, rc.right - 4, rc.bottom};
        DrawTextW(dc, item.text.c_str(), int(item.text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
        return;
    }
    // "Open\tCtrl+O" splits into the label "Open" and the accelerator "Ctrl+O". Without a tab,
    // find gives npos, the label is the whole text and the function returns before the second
    // part.
    size_t tab = item.text.find(L'\t');
    std::wstring label = item.text.substr(0, tab);
    RECT r = {rc.left + kTextLeft, rc.top, rc.right, rc.bottom};
    // Only the label of a default item is bold; the accelerator is drawn after the normal font is
    // back, just as the conversion measured it.
    HGDIOBJ old = item.is_default() ? SelectObject(dc, BoldMenuFont()) : nullptr;
    DrawTextW(dc, label.c_str(), int(label.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | prefix);
    if (old) SelectObject(dc, old);
    if (tab == std::wstring::npos) return;
    std::wstring accelerator = item.text.substr(tab + 1);
    RECT a = {rc.left + kTextLeft, rc.top, rc.right - 12, rc.bottom};
    DrawTextW(dc, accelerator.c_str(), int(accelerator.size()), &a, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | prefix);
}

void DrawMonoIcon(HDC dc, HICON icon, int x, int y, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    DrawStateW(dc, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, 16, 16, DST_ICON | DSS_MONO);
    DeleteObject(brush);
}

// Draws into the left strip of a pop-up item. A checked item gets a framed box; its command icon,
// if there is one, is drawn over the box in place of the tick.
void DrawCheckAndIcon(HDC dc, const DRAWITEMSTRUCT* dis, const MenuItem& item)
{
    RECT rc = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    if (item.checked()) {
        COLORREF fill = item.disabled() ? AdjustSysColor(COLOR_BTNFACE, 73, 0)
                        : selected      ? AdjustSysColor(COLOR_HIGHLIGHT, 50, -50)
                                        : AdjustSysColor(COLOR_HIGHLIGHT, 70, -57);
        RECT box = {rc.left + 1, rc.top + 1, rc.left + 20, rc.bottom - 1};
        Box(dc, box, GetSysColor(COLOR_HIGHLIGHT), fill);
    }
    // Sub-menu items are identified by handle, so no command icon is looked up for them.
    HICON icon = item.info.hSubMenu ? nullptr : GetMenuCommandIcon(item.id());
    if (icon) {
        if (item.disabled()) {
            DrawMonoIcon(dc, icon, rc.left + 3, rc.top + 3, AdjustSysColor(COLOR_BTNFACE, -27, 0));
        } else if (selected && !item.checked()) {
            // The selected icon looks raised: a one-colour shadow at offset 4 and the icon itself
            // at offset 2, against 3 for an icon at rest.
            DrawMonoIcon(dc, icon, rc.left + 4, rc.top + 4, AdjustSysColor(COLOR_HIGHLIGHT, 50, -66));
            DrawIconEx(dc, rc.left + 2, rc.top + 2, icon, 16, 16, 0, nullptr, DI_NORMAL);
        } else {
            DrawIconEx(dc, rc.left + 3, rc.top + 3, icon, 16, 16, 0, nullptr, DI_NORMAL);
        }
    } else if (item.checked()) {
        HBITMAP check = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
        BITMAP size = {};
        GetObjectW(check, sizeof size, &size);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, check);
        // The check bitmap is monochrome: its 0 bits take the text colour and its 1 bits the
        // background colour. With black and white set, SRCAND blackens the tick and leaves the box
        // visible around it.
        COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
        BitBlt(dc, rc.left + 5, rc.top + 3, size.bmWidth, size.bmHeight, source, 0, 0, SRCAND);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(check);
    }
}

void DropStalePopupTexts()
{
    for (auto it = g_popup_texts.begin(); it != g_popup_texts.end();)
        it = IsMenu(it->first) ? std::next(it) : g_popup_texts.erase(it);
}

}  // namespace

void SetOwnerDrawnMenus(HWND frame, bool enable)
{
    // The value only has to be non-null, since GetPropW answers null for a missing property.
    if (enable) SetPropW(frame, kMenuXpProp, reinterpret_cast<HANDLE>(1));
    else RemovePropW(frame, kMenuXpProp);
}

bool UsesOwnerDrawnMenus(HWND frame) { return GetPropW(frame, kMenuXpProp) != nullptr; }

// Works in two stages. The first marks the items owner-drawn and saves their texts; the second,
// for pop-ups only, packs sizes into the item data, where MeasureMenuItem and DrawMenuItem find
// them. The second stage covers items converted earlier as well, so an added item widens the whole
// pop-up.
void ConvertMenuToOwnerDraw(HWND frame, HMENU menu, bool enable, bool menu_bar)
{
    if (!enable || !menu) return;
    DropStalePopupTexts();
    HDC dc = GetDC(frame);
    // The font DrawMenuItem uses, so that measured and drawn widths agree.
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int item_height = MenuItemHeight(metrics.tmHeight);
    int separator_height = MenuSeparatorHeight(metrics.tmHeight);

    // The system menu is not converted, and no bar item is recorded as open while it shows. The DC
    // must be given back on this path too.
    if (!menu_bar && menu == GetSystemMenu(frame, FALSE)) {
        SetRectEmpty(&OwnerMenuState().open_bar_item);
        SelectObject(dc, old_font);
        ReleaseDC(frame, dc);
        return;
    }

    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        wchar_t text[256] = {};
        MENUITEMINFOW info = MenuItemInfo();
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
        info.dwTypeData = text;
        info.cch = 255;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
        // Converted before: its text is already remembered, and what could be read now need not be
        // that text.
        if (info.fType & MFT_OWNERDRAW) continue;
        if (menu_bar && (info.fType & MFT_BITMAP)) continue;
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        MENUITEMINFOW change = MenuItemInfo();
        change.fMask = MIIM_FTYPE;
        // Keeps the other type bits, so a separator stays recognisable as one.
        change.fType = info.fType | MFT_OWNERDRAW;
        if (menu_bar) {
            change.fMask |= MIIM_DATA;
            // A bar item has a width of its own, and its data is also how DrawMenuItem tells it
            // from a pop-up item.
            change.dwItemData = PackMenuBarItemData(TextWidth(dc, text));
        }
        SetMenuItemInfoW(menu, UINT(i), TRUE, &change);
        if (separator) continue;
        if (info.hSubMenu) g_popup_texts[info.hSubMenu] = text;
        else g_item_texts[info.wID] = text;
    }

    if (!menu_bar) {
        int widest_text = 0, widest_accelerator = 0;
        for (int i = 0; i < count; i++) {
            MenuItem item;
            if (!ReadItem(menu, i, item) || item.separator()) continue;
            // Default items are drawn bold and therefore have to be measured bold.
            HGDIOBJ old = item.is_default() ? SelectObject(dc, BoldMenuFont()) : nullptr;
            widest_text = std::max(widest_text, TextWidth(dc, MenuItemLabel(item.text), DT_NOPREFIX));
            if (old) SelectObject(dc, old);
            widest_accelerator = std::max(widest_accelerator, TextWidth(dc, MenuItemAcceleratorText(item.text)));
        }
        // A loop of its own, because the widths are final only after all items are measured. With
        // labels of 40 and 90 pixels and accelerators of 0 and 35, both items are packed with 90
        // and 35. Separators carry just their height.
        for (int i = 0; i < count; i++) {
            MenuItem item;
            if (!ReadItem(menu, i, item)) continue;
            MENUITEMINFOW change = MenuItemInfo();
            change.fMask = MIIM_DATA;
            change.dwItemData = item.separator() ? ULONG_PTR(separator_height)
                                                 : PackMenuItemData(item_height, widest_accelerator, widest_text);
            SetMenuItemInfoW(menu, UINT(i), TRUE, &change);
        }
    }
    SelectObject(dc, old_font);
    ReleaseDC(frame, dc);
}

void UpdateOwnerDrawnMenuBar(HWND frame)
{
    if (!UsesOwnerDrawnMenus(frame)) return;
    ConvertMenuToOwnerDraw(frame, GetMenu(frame), true, true);
    // Changing items does not repaint the bar by itself.
    DrawMenuBar(frame);
}

void MeasureMenuItem(MEASUREITEMSTRUCT* item)
{
    if (item->CtlType != ODT_MENU) return;
    // WM_MEASUREITEM brings no text, so the size comes from the data packed at conversion.
    MenuItemSize size = MeasureMenuItemData(uint32_t(item->itemData));
    item->itemWidth = UINT(size.width);
    item->itemHeight = UINT(size.height);
}

void DrawMenuItem(const DRAWITEMSTRUCT* dis, HWND window)
{
    if (dis->CtlType != ODT_MENU) return;
    HMENU menu = reinterpret_cast<HMENU>(dis->hwndItem);
    MenuItem item;
    if (!FindItem(menu, dis->itemID, item)) return;
    bool bar = IsMenuBarItemData(uint32_t(dis->itemData));
    // Drawing goes to a bitmap that is copied to the screen when this object is destroyed, at the
    // end of the function, which avoids flicker.
    CMemDC memory(dis->hDC, dis->rcItem);
    HDC dc = memory.dc();
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawBackground(dc, dis, item, bar, window);
    if (bar && !(dis->itemState & ODS_SELECTED)) {
        RECT screen;
        RECT& open = OwnerMenuState().open_bar_item;
        // The rectangles are compared so that only the item recorded as open clears the record.
        // When the selection moves to a neighbour that has already recorded itself, redrawing the
        // old item leaves the new record alone.
        if (GetMenuItemRect(window, menu, UINT(item.position), &screen) && EqualRect(&screen, &open)) SetRectEmpty(&open);
    }
    const RECT& rc = dis->rcItem;
    if (item.separator()) {
        // The middle row: an item from 100 to 109 gets its line at 104, starting where the labels
        // start.
        int y = (rc.top + rc.bottom) / 2;
        Line(dc, rc.left + kTextLeft, y, rc.right - 1, y, AdjustSysColor(COLOR_BTNFACE, -18, 0));
    } else {
        DrawText(dc, dis, item, bar);
        if (!bar) DrawCheckAndIcon(dc, dis, item);
    }
    SelectObject(dc, old_font);
    OwnerMenuState().drawn_items++;
}

// Looking at the first item is enough, as conversion marks all items of a pop-up. An empty menu
// has no first item and gives false.
bool IsOwnerDrawnPopup(HMENU menu)
{
    MENUITEMINFOW info = MenuItemInfo();
    info.fMask = MIIM_FTYPE;
    return GetMenuItemInfoW(menu, 0, TRUE, &info) && (info.fType & MFT_OWNERDRAW);
}

// The system cannot match mnemonics in owner-drawn items, so the remembered texts are searched. If
// two items share a mnemonic, the first is executed; 0 leaves the key to the default handling.
LRESULT FindMenuMnemonic(HMENU menu, wchar_t character, UINT flags)
{
    bool applies = flags == 0 || ((flags & MF_POPUP) && !(flags & MF_SYSMENU));
    if (!applies) return 0;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        MenuItem item;
        if (ReadItem(menu, i, item) && MenuTextHasMnemonic(item.text, character)) return MAKELRESULT(i, MNC_EXECUTE);
    }
    return 0;
}

std::wstring OwnerDrawnItemText(UINT id)
{
    auto it = g_item_texts.find(id);
    return it == g_item_texts.end() ? std::wstring() : it->second;
}

std::wstring OwnerDrawnPopupText(HMENU submenu)
{
    auto it = g_popup_texts.find(submenu);
    return it == g_popup_texts.end() ? std::wstring() : it->second;
}

OwnerMenuDrawState& OwnerMenuState()
{
    static OwnerMenuDrawState state;
    return state;
}

// The bitmap spans from the origin to the rectangle's right and bottom, so drawing code can use
// the target's coordinates unchanged. For a rectangle from (0,100) to (200,120) it is 200 by 120,
// with the top 100 rows clipped away. The target's pixels are not copied in, so the user must
// paint the whole area.
CMemDC::CMemDC(HDC target, const RECT& rect) : target_(target), rect_(rect)
{
    if (IsRectEmpty(&rect_)) GetClipBox(target, &rect_);
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, std::max(1, int(rect_.right)), std::max(1, int(rect_.bottom)));
    old_bitmap_ = SelectObject(dc_, bitmap_);
    ExcludeClipRect(dc_, 0, 0, rect_.right, rect_.top);
    ExcludeClipRect(dc_, 0, 0, rect_.left, rect_.bottom);
}

CMemDC::~CMemDC()
{
    // Copying has to come first, while the bitmap is still selected; the bitmap must then leave
    // the DC before it can be deleted.
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, dc_, rect_.left,
           rect_.top, SRCCOPY);
    SelectObject(dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}
