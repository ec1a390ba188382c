// The main control's host window with the stand-in control under Wine: the
// window taken over, movies opened with their stage size, the context
// commands and their menu marks, transparency switched off again, and the
// control painting through the host's paint DC.
#include <gtest/gtest.h>

#include <string>

#include "flash_context_commands.h"
#include "flash_host_window.h"
#include "flashctl_test_support.h"
#include "objects/desktop/main_window_win32.h"
#include "platform/classlib/tests/test_window_args.h"
#include "player_state.h"
#include "window.h"
#include "window_options.h"

namespace {

// Cuts each wide unit to one char, so the paths passed through it must be ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class FlashHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        ASSERT_TRUE(frame_.Create(TestWindowArgs(L"flash host test", 520, 380, 420, 320, WS_EX_TOPMOST)));
        SetMainHwnd(frame_.hwnd());
        // This state is shared by the whole process. Without the reset, a zoom step or a saved
        // window rectangle from an earlier test would carry over.
        FlashHostState() = FlashHostGlobals();
        ProjectSettingsRecord().windowShape = 0;

        movie_ = flashctl_test::ScratchPath(L"host_window.swf");
        journal_ = flashctl_test::ScratchPath(L"host_window_journal.txt");
        ASSERT_TRUE(flashctl_test::WriteBytes(movie_, flashctl_test::StandardMovie()));
        // A journal left by an earlier run would mix old lines into the ones a test searches.
        DeleteFileW(journal_.c_str());
        // The variable is set only around the creation of the control. Calls made later are still
        // journalled, so the control needs it only at that moment, and controls created afterwards
        // do not write here.
        SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", journal_.c_str());
        RECT client = frame_.ClientRect();
        ASSERT_TRUE(host_.CreateFlashControlFromDll(flashctl_test::OcxPath().c_str(), L"", WS_CHILD | WS_VISIBLE,
                                                    client, frame_.hwnd(), kFlashControlId));
        SetEnvironmentVariableW(L"QV_FLASHCTL_JOURNAL", nullptr);
    }
    void TearDown() override
    {
        // The child goes before its parent, and the files are deleted last, when the control that
        // used them is gone.
        host_.DestroyWindow();
        frame_.Destroy();
        SetMainHwnd(nullptr);
        DeleteFileW(movie_.c_str());
        DeleteFileW(journal_.c_str());
    }

    // The journal lines written since the control was created.
    std::string Journal() { return flashctl_test::ReadText(journal_); }
    // Sent, not posted, with the zero lParam of a menu command: the command has been handled by
    // the time this returns, so the journal can be read at once.
    void Command(int id) { SendMessageW(host_.hwnd(), WM_COMMAND, WPARAM(id), 0); }

    // Members are destroyed in reverse order, so OLE, declared first, outlives the windows and the
    // control below.
    classlib::OleSession ole_;
    classlib::FrameWindow frame_;
    CShockwaveFlash host_;
    std::wstring movie_, journal_;
};

TEST_F(FlashHost, TakesTheControlsWindowOver)
{
    ASSERT_NE(nullptr, host_.control());
    ASSERT_NE(nullptr, host_.hwnd());
    // The host has no window of its own around the control: its handle is the control's window,
    // and looking that handle up finds the host object.
    EXPECT_EQ(host_.site().window(), host_.hwnd());
    EXPECT_EQ(&host_, classlib::Window::FromHandle(host_.hwnd()));
    EXPECT_EQ(frame_.hwnd(), GetParent(host_.hwnd()));
    EXPECT_EQ(int(kFlashControlId), GetDlgCtrlID(host_.hwnd()));
    EXPECT_FALSE(host_.transparentMode());
}

TEST_F(FlashHost, OpenMovieKeepsTheStageSizeAndARefusedPathChangesNothing)
{
    host_.OpenMovie(Narrow(movie_));
    EXPECT_EQ(320, host_.stageWidth());
    EXPECT_EQ(240, host_.stageHeight());
    EXPECT_EQ(movie_, host_.GetMovie());

    // A path that cannot be opened must leave both the stage size and the movie of the last
    // successful open in place.
    host_.OpenMovie(Narrow(flashctl_test::ScratchPath(L"missing.swf")));
    EXPECT_EQ(320, host_.stageWidth());
    EXPECT_EQ(movie_, host_.GetMovie());

    // No scale: the stage's corner sits centred in the client area.
    host_.PutScaleMode(kScaleNoScale);
    RECT client;
    GetClientRect(host_.hwnd(), &client);
    PixelRect mapped;
    // Movie rectangles are in twips, 20 to a pixel: 6400 by 4800 is the whole 320 by 240 stage.
    ASSERT_TRUE(host_.MapMovieRect({0, 0, 6400, 4800}, &mapped));
    // Half the spare space is cut to a whole pixel: a client 421 wide leaves 101, half is 50.5,
    // and the stage starts at 50.
    EXPECT_EQ(int((client.right - 320) / 2.0), mapped.left);
    EXPECT_EQ(int((client.bottom - 240) / 2.0), mapped.top);
    EXPECT_EQ(mapped.left + 320, mapped.right);
}

TEST_F(FlashHost, ContextCommandsReachTheControl)
{
    Command(kCmdZoomIn);
    Command(kCmdZoomIn);
    Command(kCmdZoomOut);
    Command(kCmdQualityMedium);
    Command(kCmdQualityMedium);  // already Medium: no second call
    Command(kCmdLoop);
    Command(kCmdFullSize);
    Command(kCmdRewind);
    std::string journal = Journal();
    // The lines must follow each other without a gap, so a second Medium call or any stray call
    // between them fails the search.
    EXPECT_NE(std::string::npos,
              journal.find("Zoom(1)\nZoom(2)\nZoom(1)\nput_Quality2(\"Medium\")\nput_Loop(0)\nput_ScaleMode(3)\nRewind()\n"))
        << journal;
    EXPECT_EQ(1, FlashHostState().zoomStep);
    EXPECT_EQ(3, host_.GetScaleMode());
    EXPECT_FALSE(host_.GetLoop());
}

TEST_F(FlashHost, MenuMarksFollowTheControl)
{
    HMENU quality = CreatePopupMenu();
    HMENU menu = CreatePopupMenu();
    // The ids are put into plain menus because the handler finds items by command id; the item
    // texts play no part.
    for (int id : {kCmdZoomIn, kCmdZoomOut, kCmdFullSize, kCmdShowAll, kCmdPlay, kCmdLoop})
        AppendMenuW(menu, MF_STRING, UINT_PTR(id), L"item");
    for (int id : {kCmdQualityLow, kCmdQualityMedium, kCmdQualityHigh}) AppendMenuW(quality, MF_STRING, UINT_PTR(id), L"q");
    AppendMenuW(menu, MF_POPUP, UINT_PTR(quality), L"Quality");
    host_.OpenMovie(Narrow(movie_));

    // The low word is the popup's position and the high word tells whether it is the window menu.
    // The two popups each get their own message, as they would when opened one after the other.
    SendMessageW(host_.hwnd(), WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0xFFFF, 0));
    SendMessageW(host_.hwnd(), WM_INITMENUPOPUP, WPARAM(quality), MAKELPARAM(0xFFFF, 0));
    EXPECT_TRUE(GetMenuState(menu, kCmdZoomOut, MF_BYCOMMAND) & MF_GRAYED);  // before any zoom in
    EXPECT_TRUE(GetMenuState(menu, kCmdShowAll, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, kCmdFullSize, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, kCmdPlay, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, kCmdLoop, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(quality, kCmdQualityHigh, MF_BYCOMMAND) & MF_CHECKED);

    // The commands change the control at once, but the marks in the menus stay as they were until
    // the next WM_INITMENUPOPUP.
    Command(kCmdZoomIn);
    Command(kCmdFullSize);
    Command(kCmdQualityLow);
    Command(kCmdLoop);
    SendMessageW(host_.hwnd(), WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0xFFFF, 0));
    SendMessageW(host_.hwnd(), WM_INITMENUPOPUP, WPARAM(quality), MAKELPARAM(0xFFFF, 0));
    EXPECT_FALSE(GetMenuState(menu, kCmdZoomOut, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, kCmdShowAll, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, kCmdFullSize, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, kCmdLoop, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(quality, kCmdQualityLow, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(quality, kCmdQualityHigh, MF_BYCOMMAND) & MF_CHECKED);

    // A popup at an index that is not the system menu's sub-menu there is left alone.
    Command(kCmdZoomOut);
    // Zooming out brought the step back to 0, so a handled popup would now grey the item. That it
    // stays enabled shows that the message at position 3 was passed over.
    SendMessageW(host_.hwnd(), WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(3, 0));
    EXPECT_FALSE(GetMenuState(menu, kCmdZoomOut, MF_BYCOMMAND) & MF_GRAYED);
    // Destroys the quality popup as well, since it is attached as a submenu.
    DestroyMenu(menu);
}

TEST_F(FlashHost, TransparencyOffPutsTheMainWindowBack)
{
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    EXPECT_TRUE(host_.transparentMode());
    SendMessageW(host_.hwnd(), WM_PAINT, 0, 0);  // the first paint makes the painter, which records the window
    RECT saved = FlashHostState().savedMainWindowRect, before;
    GetWindowRect(frame_.hwnd(), &before);
    ASSERT_TRUE(EqualRect(&saved, &before));
    // Moves and shrinks the main window, so that putting it back is a visible change and not a
    // comparison of the same rectangle.
    SetWindowPos(frame_.hwnd(), nullptr, 30, 40, 200, 150, SWP_NOZORDER);
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 0, 0);
    EXPECT_FALSE(host_.transparentMode());
    RECT now, client, control;
    GetWindowRect(frame_.hwnd(), &now);
    EXPECT_TRUE(EqualRect(&saved, &now)) << now.left << "," << now.top << "," << now.right << "," << now.bottom;
    GetClientRect(frame_.hwnd(), &client);
    GetClientRect(host_.hwnd(), &control);
    // Restoring the frame has to carry the control along, so that it fills the client area again.
    EXPECT_EQ(client.right, control.right);
    EXPECT_EQ(client.bottom, control.bottom);
    // The guard must be released once the window is back; left set, it would outlast the switch.
    EXPECT_FALSE(FlashHostState().resizeGuard);
}

TEST_F(FlashHost, ThePaintDcReachesTheControl)
{
    host_.OpenMovie(Narrow(movie_));
    // Wine may drop a paint under load: repaint until the movie's colour shows.
    bool painted = classlib::PumpMessagesUntil(
        [&] {
            // RDW_UPDATENOW has the paint done before the call returns, so the pixel read next
            // belongs to this attempt. Attempts go on for up to ten seconds.
            RedrawWindow(host_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            HDC dc = GetDC(host_.hwnd());
            COLORREF c = GetPixel(dc, 4, 4);
            ReleaseDC(host_.hwnd(), dc);
            return c == RGB(0x20, 0x80, 0xC0);
        },
        10000);
    EXPECT_TRUE(painted);
}

// Does not use the fixture, because the fixture's own SetUp insists that a control is created.
TEST(FlashHostWithoutControl, CreationFailureLeavesNoControl)
{
    classlib::OleSession ole;
    classlib::FrameWindow frame;
    classlib::WindowCreateArgs args;
    ASSERT_TRUE(frame.Create(args));
    CShockwaveFlash host;
    std::wstring missing = flashctl_test::ProgramFolder() + L"no-such-control.ocx";
    EXPECT_FALSE(host.CreateFlashControlFromDll(missing.c_str(), L"", WS_CHILD, frame.ClientRect(), frame.hwnd(),
                                                kFlashControlId));
    // After a failed creation the host must hold neither a control nor a window, so callers can
    // test either for null.
    EXPECT_EQ(nullptr, host.control());
    EXPECT_EQ(nullptr, host.hwnd());
    frame.Destroy();
}

}  // namespace
