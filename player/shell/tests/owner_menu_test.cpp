// Owner-drawn menus of the main frame under Wine: which menus are converted,
// the texts and sizes they keep, mnemonics, and a pop-up drawn on screen
// with the flat colours and frame, checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "main_frame_fixture.h"
#include "owner_menu.h"
#include "owner_menu_rules.h"
#include "shell_services.h"

namespace {

constexpr UINT kSave = 47001, kOpen = 47002, kExit = 47003;

// Expected colours are worked out from the current system colour, so the tests hold under any
// colour scheme.
COLORREF Adjusted(int index, int lightness, int saturation)
{
    return COLORREF(AdjustColor(MenuColor(GetSysColor(index)), lightness, saturation));
}

// Gives each test a real frame and a pop-up that isn't attached to it. The positions matter below:
// 0 is Save, 1 the separator, 2 Open and 3 the item with the doubled ampersand. The test owns the
// pop-up and destroys it before the frame goes.
class OwnerMenus : public MainFrameFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function. The wrapper makes
        // this one stop too, so nothing goes on with a missing frame.
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakeFrame(nullptr));  // the frame alone, no script classes
        popup_ = CreatePopupMenu();
        AppendMenuW(popup_, MF_STRING, kSave, L"S&ave\tCtrl+S");
        AppendMenuW(popup_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup_, MF_STRING | MF_CHECKED, kOpen, L"&Open");
        AppendMenuW(popup_, MF_STRING, kExit, L"R&&D");
    }
    void TearDown() override
    {
        DestroyMenu(popup_);
        MainFrameFixture::TearDown();
    }
    HWND frame() { return frame_->hwnd(); }

    // Items are addressed by position, since the separator has no command id to ask for. A failed
    // query counts as not owner-drawn.
    static bool OwnerDrawn(HMENU menu, int position)
    {
        MENUITEMINFOW info = MenuItemInfo();
        info.fMask = MIIM_FTYPE;
        return GetMenuItemInfoW(menu, UINT(position), TRUE, &info) && (info.fType & MFT_OWNERDRAW);
    }
    static uint32_t ItemData(HMENU menu, int position)
    {
        MENUITEMINFOW info = MenuItemInfo();
        info.fMask = MIIM_DATA;
        GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
        return uint32_t(info.dwItemData);
    }
    // The height of the GUI font as this frame's device context measures it, for use in the
    // expected sizes. The old font is selected back before the context is released; the stock font
    // needs no deleting.
    int FontHeight()
    {
        HDC dc = GetDC(frame());
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(frame(), dc);
        return metrics.tmHeight;
    }

    HMENU popup_ = nullptr;
};

// The cases that must leave the pop-up alone come first, because once it is converted a later
// check for plain items would mean nothing.
TEST_F(OwnerMenus, OnlyMarkedFramesConvertTheirPopups)
{
    EXPECT_TRUE(UsesOwnerDrawnMenus(frame()));  // the frame marks itself when created

    // The high word of lParam is 1 for a window menu, which tells the frame to keep its hands off.
    SendMessageW(frame(), WM_INITMENUPOPUP, WPARAM(popup_), MAKELPARAM(0, 1));  // as the system menu
    EXPECT_FALSE(OwnerDrawn(popup_, 0));
    ConvertMenuToOwnerDraw(frame(), GetSystemMenu(frame(), FALSE), true, false);
    EXPECT_FALSE(OwnerDrawn(GetSystemMenu(frame(), FALSE), 0));

    SetOwnerDrawnMenus(frame(), false);
    SendMessageW(frame(), WM_INITMENUPOPUP, WPARAM(popup_), 0);
    EXPECT_FALSE(OwnerDrawn(popup_, 0));
    // Without the mark the frame picks no item for a typed letter either.
    EXPECT_EQ(0, SendMessageW(frame(), WM_MENUCHAR, MAKEWPARAM(L'a', MF_POPUP), LPARAM(popup_)));

    SetOwnerDrawnMenus(frame(), true);
    SendMessageW(frame(), WM_INITMENUPOPUP, WPARAM(popup_), 0);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(OwnerDrawn(popup_, i)) << i;
    EXPECT_TRUE(IsOwnerDrawnPopup(popup_));
}

TEST_F(OwnerMenus, ConvertedItemsKeepTextsSizesAndMnemonics)
{
    ConvertMenuToOwnerDraw(frame(), popup_, true, false);
    EXPECT_EQ(L"S&ave\tCtrl+S", OwnerDrawnItemText(kSave));
    EXPECT_EQ(L"&Open", OwnerDrawnItemText(kOpen));

    int height = MenuItemHeight(FontHeight());
    // The word holds the text width in its upper half, the accelerator width in bits 8 to 15 and
    // the height below them.
    uint32_t save = ItemData(popup_, 0);
    EXPECT_EQ(height, MenuItemDataHeight(save));
    // A separator's word is just its height, with no widths above it.
    EXPECT_EQ(uint32_t(MenuSeparatorHeight(FontHeight())), ItemData(popup_, 1));
    EXPECT_EQ(save, ItemData(popup_, 2));  // every item gets the menu's widest texts
    EXPECT_GT(save >> 16, 0u);
    EXPECT_GT((save >> 8) & 0xFF, 0u);

    // The fields are control type, control id, item id, width, height and item data. Width and
    // height start at 0 for the frame to fill in, and it gets the measures from the data word.
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, kSave, 0, 0, save};
    EXPECT_TRUE(SendMessageW(frame(), WM_MEASUREITEM, 0, LPARAM(&measure)));
    EXPECT_EQ(UINT(height), measure.itemHeight);
    EXPECT_EQ(UINT((save >> 16) + ((save >> 8) & 0xFF) + 42), measure.itemWidth);

    // Mnemonics: a or A picks "S&ave"; "R&&D" has none; the system menu's flags are left alone.
    EXPECT_EQ(MAKELRESULT(0, MNC_EXECUTE), SendMessageW(frame(), WM_MENUCHAR, MAKEWPARAM(L'a', MF_POPUP), LPARAM(popup_)));
    EXPECT_EQ(MAKELRESULT(0, MNC_EXECUTE), FindMenuMnemonic(popup_, L'A', 0));
    // The low word of the answer is a position and the separator counts, so Open is 2. The high
    // word tells the system to run the item.
    EXPECT_EQ(MAKELRESULT(2, MNC_EXECUTE), FindMenuMnemonic(popup_, L'o', MF_POPUP));
    EXPECT_EQ(0, FindMenuMnemonic(popup_, L'd', MF_POPUP));
    EXPECT_EQ(0, FindMenuMnemonic(popup_, L'a', MF_POPUP | MF_SYSMENU));

    // Converting again keeps the texts it remembered.
    ConvertMenuToOwnerDraw(frame(), popup_, true, false);
    EXPECT_EQ(L"S&ave\tCtrl+S", OwnerDrawnItemText(kSave));
}

// A bar item opens a pop-up, so its remembered text is looked up by the pop-up's handle and not by
// a command id.
TEST_F(OwnerMenus, MenuBarItemsCarryTheirTextWidth)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kSave, L"Save");
    AppendMenuW(bar, MF_POPUP, UINT_PTR(file), L"&File");
    // The bar has to be attached first, since the update is given only the frame and must find the
    // menu through it.
    SetMenu(frame(), bar);
    UpdateOwnerDrawnMenuBar(frame());
    EXPECT_TRUE(OwnerDrawn(bar, 0));
    EXPECT_EQ(L"&File", OwnerDrawnPopupText(file));
    uint32_t data = ItemData(bar, 0);
    EXPECT_TRUE(IsMenuBarItemData(data));
    EXPECT_GT(data >> 16, 0u);
    // Taken off the frame before it is destroyed, so the frame isn't left with a dead handle.
    // Destroying the bar also destroys the File pop-up inside it.
    SetMenu(frame(), nullptr);
    DestroyMenu(bar);
}

// What a timer saw while the pop-up was open.
struct ShownMenu {
    bool found = false;
    RECT window = {};
    COLORREF border = 0, inner = 0, strip = 0, face = 0;
};
// A timer callback gets no pointer of the caller's, so the result travels through this global. The
// test resets it before opening the menu.
ShownMenu g_shown;

// Runs from within TrackPopupMenu, whose own message loop delivers the timer while the test is
// blocked in that call. If the menu isn't visible yet it returns with the timer still running and
// looks again at the next tick.
void CALLBACK InspectOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The system's window class for pop-up menus.
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, timer);
    // Drawing calls may still be batched; they have to reach the screen before pixels are read.
    GdiFlush();
    g_shown.found = true;
    GetWindowRect(menu, &g_shown.window);
    HDC screen = GetDC(nullptr);
    const RECT& w = g_shown.window;
    // The outermost column is the border and the next one the inner frame, both read 10 pixels
    // down to stay clear of the corner.
    g_shown.border = GetPixel(screen, w.left, w.top + 10);
    g_shown.inner = GetPixel(screen, w.left + 1, w.top + 10);
    POINT item = {w.left + 3, w.top + 3};  // the first item, inside the frame
    // Ten pixels into the item is the strip at the left; the face is read close to the right edge.
    g_shown.strip = GetPixel(screen, item.x + 10, item.y + 2);
    g_shown.face = GetPixel(screen, w.right - 8, item.y + 2);
    ReleaseDC(nullptr, screen);
    // Closes the menu, which lets the blocked TrackPopupMenu return to the test.
    EndMenu();
}

TEST_F(OwnerMenus, APopupIsDrawnFlatWithItsFrame)
{
    InstallMenuHook();
    ShowWindow(frame(), SW_SHOW);
    SetForegroundWindow(frame());
    UpdateWindow(frame());
    g_shown = ShownMenu();
    RECT r;
    GetWindowRect(frame(), &r);
    // The menu can close before the callback has seen it, for instance if the frame loses the
    // foreground, so opening is tried up to five times.
    for (int attempt = 0; attempt < 5 && !g_shown.found; attempt++) {
        UINT_PTR timer = SetTimer(nullptr, 0, 300, InspectOpenMenu);
        UINT chosen = UINT(TrackPopupMenu(popup_, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, r.left + 20, r.top + 20, 0,
                                          frame(), nullptr));
        // Needed when the menu closed before the callback stopped its timer: a leftover one would
        // fire into the next attempt.
        KillTimer(nullptr, timer);
        // With TPM_RETURNCMD the result is the chosen command, and 0 means the menu was dismissed.
        EXPECT_EQ(0u, chosen);
    }
    // Must come before the assertion, which leaves the test on failure and would leave the hook
    // installed.
    RemoveMenuHook();
    ASSERT_TRUE(g_shown.found);
    EXPECT_EQ(Adjusted(COLOR_BTNFACE, 20, 0), g_shown.strip);
    EXPECT_EQ(Adjusted(COLOR_BTNFACE, 75, 0), g_shown.face);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), g_shown.border);
    EXPECT_EQ(Adjusted(COLOR_BTNFACE, 75, 0), g_shown.inner);
    EXPECT_TRUE(IsOwnerDrawnPopup(popup_));
}

}  // namespace
