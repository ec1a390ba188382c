// The settings objects under Wine with a main frame and the stand-in control
// in this process: each change shows on the real window (styles, caption,
// scale mode, mask shape and transparency, icon, placement, top-most state,
// system menu, tray icon, kiosk cursor) and the system's key names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flashctl_test_support.h"
#include "kiosk_mode_win32.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "objects/desktop/main_window_win32.h"
#include "player/work_folder.h"
#include "player_state.h"
#include "solid_pictures.h"
#include "tray_icon_win32.h"

namespace {

// Turns each wide character into one char, which is right for plain ASCII paths such as the
// scratch files used here.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Doubles each backslash so that a path survives being placed in a script string literal, where a
// single one would start an escape: C:\a becomes C:\\a.
std::string Escaped(const std::string& path)
{
    std::string escaped;
    for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion needs a function returning void, and it leaves this helper only; the
    // calling test goes on.
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A mask file: the byte count, then the region data.
std::vector<uint8_t> MaskFile(HRGN region)
{
    // With no buffer the call returns the number of bytes needed.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> bytes(4 + size);
    // The count leaves out its own four bytes. A plain rectangle has a 32-byte header and one
    // 16-byte rectangle, so the count is 48 and the file is 52 bytes long.
    std::memcpy(bytes.data(), &size, 4);
    GetRegionData(region, size, reinterpret_cast<RGNDATA*>(bytes.data() + 4));
    return bytes;
}

// ShowCursor returns the counter after changing it, so raising and then lowering it reads the
// value without altering it. A counter of -1 goes to 0 and back, and -1 is returned. Below zero
// the cursor is hidden.
int CursorCounter()
{
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

// Makes a main frame from a known record, with the settings objects bound to short script names.
// The record and the Initialize script have to be in place before the frame is made.
class SettingsFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside a called function ends that function alone; this wrapper stops
        // the set-up as well.
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0x1;
        ProjectSettingsRecord().borderStyle = 0x100;  // resizable, with every icon
        ProjectSettingsRecord().borderIcons = 0x1111;
        // The tests' Eval calls rely on these names: a, p, n and b.
        resources_.AddScript("Initialize", "var a = _Appearance_, p = _SizeAndPos_, n = _Interaction_, b = _Behaviour_;");
        ASSERT_NO_FATAL_FAILURE(MakeInitializedFrame(nullptr, 100, 80, 400, 300));
    }
    void LoadMovie()
    {
        ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(L"settings_movie.swf", flashctl_test::StandardMovie()));
        // The movie loads while messages are pumped, so the test waits until the control reports a
        // stage width.
        ASSERT_TRUE(PumpUntil([&] { return frame_->GetFlashWnd().stageWidth() > 0; }));
    }
    HWND main() const { return frame_->hwnd(); }
    LONG Style() const { return GetWindowLongW(main(), GWL_STYLE); }
    LONG ExStyle() const { return GetWindowLongW(main(), GWL_EXSTYLE); }
};

TEST_F(SettingsFrame, AppearanceChangesTheWindowAndKeepsItShowing)
{
    Eval("a.caption = \"Settings at work\";");
    char title[64] = {};
    GetWindowTextA(main(), title, sizeof title);
    EXPECT_STREQ("Settings at work", title);

    Eval("a.borderStyle = $BSNONE;");
    EXPECT_TRUE(Style() & WS_POPUP);
    // WS_CAPTION is made of two style bits, so this also proves that neither of them is left.
    EXPECT_FALSE(Style() & WS_CAPTION);
    // Changing the styles must not leave the window hidden.
    EXPECT_TRUE(IsWindowVisible(main()));
    Eval("a.borderStyle = $BSRESIZABLE; a.borderIcons = $BISYSTEMMENU | $BIMINIMIZE;");
    // The mask also names WS_POPUP and WS_MAXIMIZEBOX, so the comparison fails if the popup style
    // stays or a maximize box comes without being asked for.
    EXPECT_EQ(LONG(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX),
              Style() & (WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(IsWindowVisible(main()));
    GetWindowTextA(main(), title, sizeof title);
    EXPECT_STREQ("Settings at work", title);  // the styles bring the stored caption

    Eval("a.scaleMode = $SMSTRETCHFIT;");
    // The control numbers its modes differently from the scripts: $SMSTRETCHFIT is 256 in a script
    // and arrives as 2.
    EXPECT_EQ(2, frame_->GetFlashWnd().GetScaleMode());
    Eval("a.scaleMode = $SMNORMAL;");
    EXPECT_EQ(3, frame_->GetFlashWnd().GetScaleMode());

    // The class icon: replaced by a file that loads, kept otherwise.
    const std::string icon = Narrow(ScratchFile(L"settings.ico"));
    WriteFile(icon, SolidIcon(RGB(0x20, 0x80, 0xC0)));
    // The icon belongs to the window class, so it is read from there and compared by handle.
    const ULONG_PTR before = GetClassLongPtrW(main(), GCLP_HICON);
    Eval("a.icon = \"" + Escaped(icon) + "\";");
    const ULONG_PTR loaded = GetClassLongPtrW(main(), GCLP_HICON);
    EXPECT_NE(0u, loaded);
    EXPECT_NE(before, loaded);
    Eval("a.icon = \"no such.ico\";");
    EXPECT_EQ(loaded, GetClassLongPtrW(main(), GCLP_HICON));
}

TEST_F(SettingsFrame, MaskShapeAndTransparency)
{
    LoadMovie();
    // The closing backslash matters, because file names are appended to this folder as plain text.
    std::string work = Narrow(flashctl_test::ScratchPath(L"settings_work\\"));
    CreateDirectoryA(work.c_str(), nullptr);
    // The temp folder is a setting for the whole process, so the old value is kept and put back at
    // the end.
    const std::string saved = GetTempFolderPath();
    SetTempFolderPath(work);
    HRGN shape = CreateRectRgn(0, 0, 60, 40);
    // The shape name "star" is looked up as star.msk in the temp folder.
    WriteFile(work + "star.msk", MaskFile(shape));
    DeleteObject(shape);

    // GetWindowRgn copies into a region that must already exist, so an empty one is made first. It
    // returns ERROR when the window has no region.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    Eval("a.windowShape = \"star\";");
    EXPECT_NE(ERROR, GetWindowRgn(main(), probe));
    EXPECT_EQ("star", Eval("a.windowShape;"));
    Eval("a.windowShape = $WSRECTANGLE;");
    EXPECT_EQ(ERROR, GetWindowRgn(main(), probe));  // no region any more
    DeleteObject(probe);

    Eval("a.windowShape = $WSTRANSPARENT;");
    EXPECT_TRUE(frame_->GetFlashWnd().transparentMode());
    Eval("a.windowShape = 0;");
    EXPECT_FALSE(frame_->GetFlashWnd().transparentMode());

    SetTempFolderPath(saved);
    // The file goes first, since a folder must be empty to be removed.
    DeleteFileA((work + "star.msk").c_str());
    RemoveDirectoryA(work.c_str());
}

TEST_F(SettingsFrame, PlacementFollowsTheLoadedMovieOnly)
{
    // Gives the window's edges as "left,top,right,bottom", which keeps the comparisons and failure
    // messages readable.
    auto rect = [&] {
        RECT r;
        GetWindowRect(main(), &r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    const std::string start = rect();
    Eval("p.setCustomSizeAndPos(20, 30, 300, 200);");
    EXPECT_EQ(start, rect());  // no movie yet: stored only
    EXPECT_EQ("3 9", Eval("p.windowSize + \" \" + p.pos;"));

    LoadMovie();
    Eval("p.setCustomSizeAndPos(20, 30, 300, 200);");
    // The script gives width and height but the rectangle has edges: 20 + 300 = 320 and 30 + 200 =
    // 230. Messages are pumped until the window gets there.
    EXPECT_TRUE(PumpUntil([&] { return rect() == "20,30,320,230"; })) << rect();
    Eval("p.setCustomPos(40, 50);");
    // Moving keeps the stored custom size: 40 + 300 = 340 and 50 + 200 = 250.
    EXPECT_TRUE(PumpUntil([&] { return rect() == "40,50,340,250"; })) << rect();
}

TEST_F(SettingsFrame, InteractionKeyNamesAndTheKioskCursor)
{
    // Here the key's name comes from the system, so F5 appears where the recording shell would
    // give a number.
    EXPECT_EQ("CTRL+SHIFT+F5", Eval("n.hotKey = \"ctrl+shift+f5\"; n.hotKey;"));
    EXPECT_EQ("ALT+Q", Eval("n.hotKey = \"alt+q\"; n.hotKey;"));

    Eval("n.bDisableCursor = true;");
    EXPECT_LT(CursorCounter(), 0);
    Eval("n.bDisableCursor = false;");
    EXPECT_GE(CursorCounter(), 0);
    // Ends kiosk mode explicitly, so that it does not reach into later tests in the same process.
    EndKioskMode();
}

TEST_F(SettingsFrame, BehaviourTopMostMenuAndTray)
{
    Eval("b.bAlwaysOnTop = true;");
    EXPECT_TRUE(ExStyle() & WS_EX_TOPMOST);
    Eval("b.bAlwaysOnTop = false;");
    EXPECT_FALSE(ExStyle() & WS_EX_TOPMOST);

    // FALSE asks for the window's own copy of the menu, so the counts below see the entries come
    // and go through the same handle.
    HMENU system = GetSystemMenu(main(), FALSE);
    ASSERT_TRUE(system);
    const int own = CMainFrame::StandardSystemMenuCount();
    Eval("b.extendContextMenu = $CMCONFIGURE | $CMABOUT;");
    EXPECT_EQ(own + 4, GetMenuItemCount(system));  // separator, Config..., separator, About...
    // Positions count from zero, so the fourth added entry sits at own + 3.
    EXPECT_EQ(int(kSysCmdAbout), int(GetMenuItemID(system, own + 3)));
    Eval("b.bAllowExtendContextMenu = false;");
    EXPECT_EQ(own, GetMenuItemCount(system));

    Eval("b.bShowInSystemTray = true;");
    EXPECT_EQ(1, TrayIcon().shown);
    EXPECT_EQ("Settings tray", Eval("a.caption = \"Settings tray\"; a.caption;"));
    // The starting 0x1 gains 0x1000 for the tray icon and 0x2 for the program icon; the 0x2 is
    // still there after hiding.
    EXPECT_EQ(0x1003u, ProjectSettingsRecord().behaviourFlags);
    Eval("b.bShowInSystemTray = false;");
    EXPECT_EQ(0, TrayIcon().shown);
    EXPECT_EQ(0x3u, ProjectSettingsRecord().behaviourFlags);

    Eval("b.bStartMinimized = true;");
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(main()) != FALSE; }));
    // Brings the window back from its minimized state before the fixture is torn down.
    ShowWindow(main(), SW_RESTORE);
}

}  // namespace
