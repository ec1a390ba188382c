// The window options on a real window with the stand-in control under Wine:
// the mask shape (region and screen pixels), the system menu entries, and
// the mouse and key filters driving the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash_host_window.h"
#include "flashctl_test_support.h"
#include "menu_watcher.h"
#include "objects/desktop/main_window_win32.h"
#include "platform/classlib/tests/test_window_args.h"
#include "player_state.h"
#include "screenshot.h"
#include "window.h"
#include "window_options.h"
#include "work_folder.h"

namespace {

// Cuts each wide character to one char, so the paths given to it must be plain ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

constexpr int kLeft = 300, kTop = 200, kWidth = 640, kHeight = 480;  // twice the 320 x 240 stage
// Must differ from the movie's background, as the pixel colour is what tells the two windows apart
// in a screenshot.
constexpr COLORREF kUnderneath = RGB(0xE0, 0x10, 0x30);
// The stand-in movie's background (0xRRGGBB) as a COLORREF.
constexpr COLORREF kMovieBackground =
    RGB(flashctl_test::kStandardBackground >> 16, (flashctl_test::kStandardBackground >> 8) & 0xFF,
        flashctl_test::kStandardBackground & 0xFF);

// A screenshot beside the program, deleted once read.
bool Screenshot(Picture* out)
{
    // The process id keeps test runs that share the program folder from overwriting each other's
    // picture.
    const std::wstring png_path =
        flashctl_test::ProgramFolder() + L"window_options_" + std::to_wstring(GetCurrentProcessId()) + L".png";
    // The result is kept first so that the file is deleted after a failed shot as well.
    const bool ok = TakeScreenshot(png_path, out);
    DeleteFileW(png_path.c_str());
    return ok;
}

// A mask file: the byte count, then the region data with the rectangles.
std::vector<uint8_t> MaskFile(const std::vector<RECT>& rects)
{
    // The vector starts zeroed, so the bounding rectangle in the header stays empty. Two
    // rectangles give 32 + 2 * 16 = 64 bytes of region data; the count in front says 64 and the
    // file is 68 bytes long.
    std::vector<uint8_t> region(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(region.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = DWORD(rects.size());
    header->nRgnSize = DWORD(rects.size() * sizeof(RECT));
    memcpy(region.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    std::vector<uint8_t> file(4);
    uint32_t n = uint32_t(region.size());
    memcpy(file.data(), &n, 4);
    file.insert(file.end(), region.begin(), region.end());
    return file;
}

// Builds a stack of three windows for each test: a red one at the bottom, the borderless frame
// above it, and the Flash control filling the frame. The settings record, the main window handle,
// the host state and the temp folder are shared by the whole process, so SetUp gives them known
// values and TearDown puts back those that later tests could trip over.
class WindowOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        // Several tests change this shared record through a reference, so each one has to start
        // from the defaults.
        ProjectSettingsRecord() = ProjectSettings();
        // A plain red window below ours shows where the mask lets it through.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = CreateSolidBrush(kUnderneath);
        wc.lpszClassName = L"QvWindowOptionsUnderneath";
        // The result is not checked: the class stays registered for the process, so from the
        // second test on this call fails and the window uses the existing class.
        RegisterClassW(&wc);
        // Reaches 20 pixels beyond the frame on each side. Both windows are topmost and the frame
        // is created later, so the frame lies above this one.
        underneath_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"underneath", WS_POPUP | WS_VISIBLE,
                                      kLeft - 20, kTop - 20, kWidth + 40, kHeight + 40, nullptr, nullptr,
                                      wc.hInstance, nullptr);
        ASSERT_TRUE(underneath_);

        // A popup without a border has the same window and client coordinates, which lets the
        // tests use one set of numbers for regions and mouse positions. WS_SYSMENU provides the
        // system menu that the menu test extends.
        ASSERT_TRUE(frame_.Create(TestWindowArgs(L"window options test", kLeft, kTop, kWidth, kHeight, WS_EX_TOPMOST,
                                                 WS_POPUP | WS_VISIBLE | WS_SYSMENU)));
        SetMainHwnd(frame_.hwnd());
        FlashHostState() = FlashHostGlobals();

        movie_ = flashctl_test::ScratchPath(L"options.swf");
        ASSERT_TRUE(flashctl_test::WriteBytes(movie_, flashctl_test::StandardMovie()));
        RECT client = frame_.ClientRect();
        ASSERT_TRUE(host_.CreateFlashControlFromDll(flashctl_test::OcxPath().c_str(), L"", WS_CHILD | WS_VISIBLE,
                                                    client, frame_.hwnd(), kFlashControlId));
        host_.OpenMovie(Narrow(movie_));
        host_.PutScaleMode(2);  // exact fit: movie pixels doubled

        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The closing backslash is needed because file names are appended directly.
        work_ = Narrow(temp) + "qv_winopts_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(work_.c_str(), nullptr);
        // From here on a mask named "shape" is looked up as shape.msk in this folder.
        SetTempFolderPath(work_);
    }
    void TearDown() override
    {
        // The control goes before the frame that is its parent, and before its movie file is
        // deleted.
        host_.DestroyWindow();
        frame_.Destroy();
        DestroyWindow(underneath_);
        SetMainHwnd(nullptr);
        DeleteFileW(movie_.c_str());
        // The folder can only be removed once it is empty, so the mask file goes first. Deleting
        // it in a test that wrote none does nothing.
        DeleteFileA((work_ + "shape.msk").c_str());
        RemoveDirectoryA(work_.c_str());
        SetTempFolderPath(std::string());
        ProjectSettingsRecord() = ProjectSettings();
    }

    // Replaces any earlier mask, always under the name that the setting maskFile = "shape" refers
    // to.
    void WriteMask(const std::vector<RECT>& rects)
    {
        std::vector<uint8_t> bytes = MaskFile(rects);
        ASSERT_TRUE(flashctl_test::WriteBytes(std::wstring(work_.begin(), work_.end()) + L"shape.msk", bytes));
    }

    // The window's region, or an empty list when it has none.
    bool InRegion(int x, int y)
    {
        // GetWindowRgn copies into a region that must already exist, and answers ERROR when the
        // window has none. The copy belongs to the caller, hence the delete on the way out.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        int kind = GetWindowRgn(frame_.hwnd(), region);
        bool inside = kind != ERROR && PtInRegion(region, x, y);
        DeleteObject(region);
        return inside;
    }
    bool HasRegion()
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        int kind = GetWindowRgn(frame_.hwnd(), region);
        DeleteObject(region);
        return kind != ERROR;
    }

    // Declared first, so it is destroyed last: OLE is still there while the control and the frame
    // are torn down.
    classlib::OleSession ole_;
    HWND underneath_ = nullptr;
    classlib::FrameWindow frame_;
    CShockwaveFlash host_;
    std::wstring movie_;
    std::string work_;
};

// Mask rectangles are in stage pixels and the control shows the stage at twice its size. The
// quarter {0, 0, 160, 120} becomes 0..320 by 0..240 in the window, and the bar {0, 200, 320, 240}
// becomes 0..640 by 400..480. The points tested lie just inside and just outside those edges.
TEST_F(WindowOptions, MaskShapesTheWindowScaledToTheControl)
{
    // The top-left quarter of the stage and a bar along its bottom.
    WriteMask({{0, 0, 160, 120}, {0, 200, 320, 240}});
    ProjectSettings s;
    s.windowShape = 2;
    s.maskFile = "shape";
    EXPECT_EQ(0, ApplyWindowShape(frame_.hwnd(), &host_, s));
    ASSERT_TRUE(HasRegion());
    EXPECT_TRUE(InRegion(5, 5));
    EXPECT_TRUE(InRegion(319, 239));
    EXPECT_FALSE(InRegion(321, 5));
    EXPECT_FALSE(InRegion(5, 241));
    EXPECT_TRUE(InRegion(5, 401));
    EXPECT_TRUE(InRegion(635, 475));
    EXPECT_FALSE(InRegion(635, 399));
    // A mask shapes the window by its region alone and leaves the control's transparent mode off.
    EXPECT_FALSE(host_.transparentMode());

    // On the screen: the movie's background inside the mask, the window
    // underneath outside it. Wine may drop paints under load: retry.
    Picture shot;
    // Each try repaints both windows before taking a picture, and the width is checked before
    // pixels are read. It succeeds once one point inside the mask and one outside show the right
    // colours; after 30 seconds it gives up. The last picture then serves for the remaining
    // points.
    bool seen = classlib::PumpMessagesUntil(
        [&] {
            RedrawWindow(frame_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            RedrawWindow(underneath_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return Screenshot(&shot) && shot.width > kLeft + kWidth &&
                   shot.At(kLeft + 5, kTop + 5) == kMovieBackground &&
                   shot.At(kLeft + kWidth - 5, kTop + 5) == kUnderneath;
        },
        30000);
    ASSERT_TRUE(seen);
    // (635, 475) lies in the bar. The next two points, (635, 240) and (5, 250), lie in the gap
    // between 240 and 400, where the red window shows.
    EXPECT_EQ(kMovieBackground, shot.At(kLeft + kWidth - 5, kTop + kHeight - 5));
    EXPECT_EQ(kUnderneath, shot.At(kLeft + kWidth - 5, kTop + kHeight / 2));
    EXPECT_EQ(kUnderneath, shot.At(kLeft + 5, kTop + kHeight / 2 + 10));
}

TEST_F(WindowOptions, BadOrMissingMaskLeavesTheRegionAndOtherShapesRemoveIt)
{
    WriteMask({{0, 0, 160, 120}});
    ProjectSettings s;
    s.windowShape = 2;
    s.maskFile = "shape";
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    ASSERT_TRUE(InRegion(5, 5));
    ASSERT_FALSE(InRegion(400, 5));

    // This mask covers the whole stage, so if it were accepted the point (400, 5) would fall
    // inside. With one byte cut off, the count in front promises 48 bytes but only 47 follow.
    std::vector<uint8_t> truncated = MaskFile({{0, 0, 320, 240}});
    truncated.resize(truncated.size() - 1);
    ASSERT_TRUE(flashctl_test::WriteBytes(std::wstring(work_.begin(), work_.end()) + L"shape.msk", truncated));
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_FALSE(InRegion(400, 5));  // unchanged
    s.maskFile = "missing";
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_FALSE(InRegion(400, 5));
    s.maskFile = "..\\shape";
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_FALSE(InRegion(400, 5));

    s.windowShape = 0;
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_FALSE(HasRegion());
    s.windowShape = 3;  // transparent, like 1
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_TRUE(host_.transparentMode());
    // Going back to shape 0 must undo transparency too, just as it removed the region above.
    s.windowShape = 0;
    ApplyWindowShape(frame_.hwnd(), &host_, s);
    EXPECT_FALSE(host_.transparentMode());
}

// The system menu as "id text" lines ("-" separators, ">" sub-menus).
std::string MenuOutline(HMENU menu, int from)
{
    // Starting at a given position leaves out the entries the window had from the beginning.
    // Sub-menus are written by a nested call that starts at 0.
    std::string out;
    for (int i = from; i < GetMenuItemCount(menu); ++i) {
        char text[260] = {};
        // Set up afresh for each entry, because GetMenuItemInfo overwrites cch with the length of
        // the text it found; a reused value would cut off the next one.
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) out += "-|";
        else if (info.hSubMenu) out += ">" + std::string(text) + "(" + MenuOutline(info.hSubMenu, 0) + ")|";
        else out += std::to_string(info.wID) + " " + text + "|";
    }
    return out;
}

TEST_F(WindowOptions, SystemMenuGetsTheOptionEntriesOnce)
{
    HMENU menu = GetSystemMenu(frame_.hwnd(), FALSE);
    ASSERT_TRUE(menu);
    // The number of entries before any option is applied. It marks where the added part starts,
    // both for the calls and for the outlines.
    const int own = GetMenuItemCount(menu);
    // Each option bit brings its own entry. 0x100, set in this call and the next, goes with About,
    // and 0x10, set only in the next, with the player's sub-menu.
    ApplySystemMenuOptions(frame_.hwnd(), 0x1101, own);
    EXPECT_EQ(MenuOutline(menu, own), "-|32777 Config...|32778 Help|-|32780 About...|");
    ApplySystemMenuOptions(frame_.hwnd(), 0x110, own);  // applied again: the old entries go
    std::string outline = MenuOutline(menu, own);
    EXPECT_EQ(0u, outline.find("-|>Macromedia Flash Player(20042 Zoom In|20030 Zoom Out|"));
    EXPECT_NE(std::string::npos, outline.find(">Quality(20035 Low|20036 Medium|20037 High|)"));
    // The text searched for is 17 characters long, so finding it there proves that About comes
    // last.
    EXPECT_EQ(outline.size() - 17, outline.find("-|32780 About...|"));
    // Bit 0x2 overrules the others: although all four entries are asked for, the added ones are
    // removed and the count returns to the start.
    ApplySystemMenuOptions(frame_.hwnd(), 0x2 | 0x1111, own);
    EXPECT_EQ(own, GetMenuItemCount(menu));

    // Copies keep texts, ids and sub-menus.
    HMENU copy = CreatePopupMenu();
    HMENU system = GetSystemMenu(frame_.hwnd(), FALSE);
    ApplySystemMenuOptions(frame_.hwnd(), 0x1111, own);
    CopyMenuItems(copy, system);
    EXPECT_EQ(MenuOutline(copy, own), MenuOutline(system, own));
    DestroyMenu(copy);
}

// The filter answers 1 to let a message go on to the control and 0 to swallow it. The press only
// marks a drag as pending and still passes; the first move with the button down takes the capture
// and starts moving the window.
TEST_F(WindowOptions, LeftDragMovesTheWindowAndIgnoredClicksAreSwallowed)
{
    ProjectSettings& s = ProjectSettingsRecord();
    s.lBtnClk = 1;
    SetCursorPos(kLeft + 50, kTop + 50);
    ASSERT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONDOWN, MK_LBUTTON, 50, 50));
    EXPECT_TRUE(host_.dragPending);
    // The cursor and the message coordinates move together, by 30 across and 20 down, and the
    // frame must follow by the same amount: 300 to 330 and 200 to 220.
    SetCursorPos(kLeft + 80, kTop + 70);
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_MOUSEMOVE, MK_LBUTTON, 80, 70));
    EXPECT_TRUE(host_.capturing);
    EXPECT_EQ(host_.hwnd(), GetCapture());
    RECT r;
    GetWindowRect(frame_.hwnd(), &r);
    EXPECT_EQ(kLeft + 30, r.left);
    EXPECT_EQ(kTop + 20, r.top);
    // Dragging changes the position but not the size.
    EXPECT_EQ(kWidth, r.right - r.left);
    // A move without the button ends the drag and gives the capture back.
    EXPECT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_MOUSEMOVE, 0, 80, 70));
    EXPECT_FALSE(host_.capturing);
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONUP, 0, 80, 70));
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONDBLCLK, MK_LBUTTON, 80, 70));

    // Outside the control's own region a press only passes.
    host_.SetControlRegion(CreateRectRgn(0, 0, 10, 10));
    EXPECT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONDOWN, MK_LBUTTON, 50, 50));
    EXPECT_FALSE(host_.dragPending);
    host_.SetControlRegion(nullptr);

    s.lBtnClk = 2;
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5));
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_LBUTTONUP, 0, 5, 5));
    // Posted through the host: the ignored press starts nothing.
    PostMessageW(host_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The condition is never true, so messages are pumped for the full 200 ms and the posted press
    // has time to arrive.
    classlib::PumpMessagesUntil([] { return false; }, 200);
    EXPECT_FALSE(host_.dragPending);
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(WindowOptions, RightClickAsLeftClickNeverReachesTheControlsMenu)
{
    ProjectSettings& s = ProjectSettingsRecord();
    s.rBtnClk = 2;
    s.lBtnClk = 0;
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_RBUTTONUP, 0, 5, 5));
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_RBUTTONDBLCLK, 0, 5, 5));
    // The stand-in control takes no capture, so the press is not passed on.
    EXPECT_EQ(0, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_RBUTTONDOWN, MK_RBUTTON, 5, 5));
    // The same two messages pass with setting 0, so it is the setting that swallows them and not
    // the position or the control.
    s.rBtnClk = 0;
    EXPECT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_RBUTTONDOWN, MK_RBUTTON, 5, 5));
    EXPECT_EQ(1, FilterMouseMessage(frame_.hwnd(), &host_, s, WM_RBUTTONUP, 0, 5, 5));
}

TEST_F(WindowOptions, ExitKeysCloseOnReleaseThroughThePostedMessage)
{
    ProjectSettings& s = ProjectSettingsRecord();
    s.exitKeys = 0x1;
    s.keyPress = 0x1;
    int closes = 0;
    // Takes the close messages out of the frame's queue without dispatching them. The frame
    // therefore survives, and each request is counted once, in a running total.
    auto count_closes = [&] {
        MSG msg;
        while (PeekMessageW(&msg, frame_.hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++closes;
    };
    EXPECT_EQ(1, FilterKeyMessage(nullptr, &host_, s, WM_KEYDOWN, VK_ESCAPE));
    count_closes();
    EXPECT_EQ(0, closes);
    EXPECT_EQ(1, FilterKeyMessage(nullptr, &host_, s, WM_KEYUP, VK_ESCAPE));
    count_closes();
    EXPECT_EQ(1, closes);

    // Sent through the host window: the swallowed keys still close.
    s.keyPress = 0x10;
    // A sent message returns only after the host has handled it, so the close it posts is already
    // in the queue when counting starts.
    SendMessageW(host_.hwnd(), WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(0, FilterKeyMessage(nullptr, &host_, s, WM_CHAR, 'a'));
    count_closes();
    EXPECT_EQ(2, closes);

    // The hot key needs its modifiers down.
    s.exitKeys = 0x10;
    s.hotKeyCode = 'Q';
    s.hotKeyModifiers = 0x2;
    // Ctrl is not down yet, so the total stays at 2.
    FilterKeyMessage(nullptr, &host_, s, WM_KEYUP, 'Q');
    count_closes();
    EXPECT_EQ(2, closes);
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks a key as down in this thread's key table. It is cleared again after the
    // call so that no later test finds Ctrl held.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    FilterKeyMessage(nullptr, &host_, s, WM_KEYUP, 'Q');
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    count_closes();
    EXPECT_EQ(3, closes);
}

}  // namespace

namespace {

TEST_F(WindowOptions, RightClickShowsThePlayersMenuAndSwallowsTheClick)
{
    // A separate window owns the menu, so that the pop-ups and system commands it receives can be
    // counted.
    MenuWatcher owner;
    ASSERT_TRUE(owner.Create(TestWindowArgs(L"menu owner", 40, 40, 200, 120)));
    ApplySystemMenuOptions(owner.hwnd(), 0x111, GetMenuItemCount(GetSystemMenu(owner.hwnd(), FALSE)));
    ProjectSettings& s = ProjectSettingsRecord();
    s.rBtnClk = 1;
    // The filter does not return while the menu is open. Without this timer, which ends the menu
    // after 3 seconds, the test would wait for a user.
    UINT_PTR timer = SetTimer(owner.hwnd(), 1, 3000, EndMenuTimer);
    EXPECT_EQ(0, FilterMouseMessage(owner.hwnd(), &host_, s, WM_RBUTTONDOWN, MK_RBUTTON, 10, 10));
    KillTimer(owner.hwnd(), timer);
    EXPECT_GE(owner.popups, 1);
    EXPECT_EQ(0, owner.sysCommands);  // a dismissed menu sends nothing on
    owner.Destroy();
}

}  // namespace
