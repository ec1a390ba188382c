// Kiosk mode on the system under Wine (also acting as the Windows 95 family,
// with every change checked to be undone however the test ends), and the
// tray icon in Wine's notification area: what it answers, the built-in
// double-click behaviour, the pop-up menu and the script events.
#include <gtest/gtest.h>

#include <string>

#include "engine/vm/script_interp.h"
#include "kiosk_mode_win32.h"
#include "menu_watcher.h"
#include "objects/desktop/main_window_win32.h"
#include "platform/classlib/tests/test_window_args.h"
#include "player_state.h"
#include "shell_services.h"
#include "tray_icon_win32.h"
#include "window.h"
#include "window_options.h"

namespace {

bool CursorShown()
{
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) != 0;
}

int CursorCount()
{
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

// What kiosk mode may change, read from the system.
struct SystemSnapshot {
    BOOL saverActive = FALSE;
    bool hasTaskbar = false;
    BOOL taskbarEnabled = FALSE;

    static SystemSnapshot Take()
    {
        SystemSnapshot s;
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &s.saverActive, 0);
        HWND taskbar = FindWindowA("Shell_traywnd", "");
        s.hasTaskbar = taskbar != nullptr;
        s.taskbarEnabled = taskbar && IsWindowEnabled(taskbar);
        return s;
    }
};

// Puts the system back as the test found it, also when an assertion ends it.
struct SystemRestorer {
    SystemSnapshot before = SystemSnapshot::Take();
    int cursorCount = CursorCount();
    ~SystemRestorer()
    {
        EndKioskMode();
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before.saverActive, nullptr, 0);
        if (HWND taskbar = FindWindowA("Shell_traywnd", "")) EnableWindow(taskbar, before.taskbarEnabled);
        while (CursorCount() < cursorCount) ShowCursor(TRUE);
        while (CursorCount() > cursorCount) ShowCursor(FALSE);
    }
};

TEST(KioskModeOnWine, TheNtFamilyOnlyHidesTheCursorAndScreenSaverCommandsAreRefused)
{
    SystemRestorer restorer;
    SystemSnapshot before = SystemSnapshot::Take();
    ProjectSettingsRecord().kioskFlags = 0x111;
    StartKioskMode(0x111);
    EXPECT_EQ(0u, KeptKioskState());
    EXPECT_LT(CursorCount(), 0);
    SystemSnapshot during = SystemSnapshot::Take();
    EXPECT_EQ(before.saverActive, during.saverActive);
    EXPECT_EQ(before.taskbarEnabled, during.taskbarEnabled);
    EXPECT_FALSE(KioskAllowsSystemCommand(SC_SCREENSAVE));
    EXPECT_TRUE(KioskAllowsSystemCommand(SC_CLOSE));
    ReapplyKioskMode();  // the options sheet: leave and enter again
    EXPECT_LT(CursorCount(), 0);
    StartKioskMode(0);
    EXPECT_GE(CursorCount(), 0);
    EndKioskMode();
    ProjectSettingsRecord() = ProjectSettings();
}

TEST(KioskModeOnWine, AsTheWindows95FamilyEveryChangeIsUndone)
{
    SystemRestorer restorer;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    SystemSnapshot before = SystemSnapshot::Take();
    ASSERT_TRUE(before.saverActive);
    Win32KioskSystem system(true);
    uint32_t state = EnterKioskMode(system, kKioskNoTaskSwitch | kKioskNoScreenSaver);
    EXPECT_TRUE(state & kKioskSaverDeactivated);
    SystemSnapshot during = SystemSnapshot::Take();
    EXPECT_FALSE(during.saverActive);
    if (before.hasTaskbar && before.taskbarEnabled) {
        EXPECT_TRUE(state & kKioskTaskbarDisabled);
        EXPECT_FALSE(during.taskbarEnabled);
    } else {
        EXPECT_FALSE(state & kKioskTaskbarDisabled);
    }
    LeaveKioskMode(system, state);
    SystemSnapshot after = SystemSnapshot::Take();
    EXPECT_EQ(before.saverActive, after.saverActive);
    EXPECT_EQ(before.taskbarEnabled, after.taskbarEnabled);
}

class TrayIconOnWine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main_.Create(TestWindowArgs(L"tray test", 40, 620, 240, 120)));
        SetMainHwnd(main_.hwnd());
        CTrayIcon& tray = TrayIcon();
        tray.defaultHandling = 1;
        tray.tip.clear();
    }
    void TearDown() override
    {
        TrayIcon().Hide();
        TrayIcon().scriptContext = nullptr;
        for (ScriptValue& h : TrayIcon().handlers) h = ScriptValue{};
        TrayIcon().defaultHandling = 1;
        main_.Destroy();
        SetMainHwnd(nullptr);
    }
    static HICON NewIcon() { return CopyIcon(LoadIcon(nullptr, IDI_APPLICATION)); }

    classlib::FrameWindow main_;
};

TEST_F(TrayIconOnWine, NotificationAreaCallsFollowTheShownState)
{
    CTrayIcon& tray = TrayIcon();
    EXPECT_FALSE(tray.ShowBalloon());  // not shown
    EXPECT_FALSE(tray.Update());
    EXPECT_FALSE(tray.SetIcon(nullptr));
    ASSERT_TRUE(tray.SetIcon(NewIcon()));
    tray.tip = std::string(200, 't');
    // Wine's notification area under Xvfb: whatever it answers becomes the
    // shown state, and the other calls follow that state.
    BOOL added = tray.Show();
    EXPECT_EQ(added ? 1 : 0, tray.shown);
    std::printf("notification area: add %s, tray window %s\n", added ? "accepted" : "refused",
                FindWindowA("Shell_TrayWnd", nullptr) ? "present" : "absent");
    EXPECT_FALSE(tray.Show());  // never twice
    if (added) {
        EXPECT_TRUE(tray.Update());
        tray.balloonTitle = std::string(100, 'b');
        tray.balloonText = "hello";
        EXPECT_TRUE(tray.SetBalloonIcon("WARNING"));
        EXPECT_EQ(2, tray.balloonIcon);
        EXPECT_TRUE(tray.ShowBalloon());
        EXPECT_TRUE(tray.Hide());
        EXPECT_EQ(0, tray.shown);
    }
    EXPECT_FALSE(tray.Hide());
    EXPECT_TRUE(tray.SetBalloonIcon("warn"));
    EXPECT_EQ(0, tray.balloonIcon);

    // Without a main window every call answers 0.
    SetMainHwnd(nullptr);
    EXPECT_FALSE(tray.Show());
    EXPECT_FALSE(tray.SetIcon(NewIcon()));
    EXPECT_FALSE(tray.SetBalloonIcon("info"));
    SetMainHwnd(main_.hwnd());
}

TEST_F(TrayIconOnWine, DoubleClickTogglesTheWindowOnlyWithDefaultHandling)
{
    HWND w = main_.hwnd();
    OnTrayMouseMessage(w, nullptr, WM_LBUTTONDBLCLK, 0);
    EXPECT_FALSE(IsWindowVisible(w));  // visible and not minimized: minimized and hidden
    EXPECT_TRUE(IsIconic(w));
    OnTrayMouseMessage(w, nullptr, WM_LBUTTONDBLCLK, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(IsIconic(w));
    ShowWindow(w, SW_MINIMIZE);
    ToggleWindowVisibility(w);  // visible and minimized: restored
    EXPECT_FALSE(IsIconic(w));

    // With default handling off the double click goes to the script.
    ScriptInterpOptions options;
    interp_default_options(&options);
    ScriptInterp* interp = interp_create(&options);
    ASSERT_TRUE(interp);
    ASSERT_TRUE(interp_eval_source(interp, "var hits = 0; var _Tray_ = new Object(); _Tray_.name = 'tray';"
                                           "function onDouble() { hits = hits + 1; this.seen = this.name; }"));
    CTrayIcon& tray = TrayIcon();
    tray.scriptContext = interp->vm;
    tray.handlers[3] = vm_global(interp->vm, "onDouble");
    tray.SetDefaultHandling(false);
    ShowWindow(w, SW_HIDE);
    OnTrayMouseMessage(w, nullptr, WM_LBUTTONDBLCLK, 0);
    OnTrayMouseMessage(w, nullptr, WM_RBUTTONDOWN, 0);  // no event
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(1, vm_global(interp->vm, "hits").u.i);
    FireTrayEvent(6);  // out of range
    FireTrayEvent(0);  // empty slot
    EXPECT_EQ(1, vm_global(interp->vm, "hits").u.i);
    ASSERT_TRUE(interp_eval_source(interp, "hits = _Tray_.seen == 'tray' ? 10 : -1;"));
    EXPECT_EQ(10, vm_global(interp->vm, "hits").u.i);
    tray.scriptContext = nullptr;
    for (ScriptValue& h : tray.handlers) h = ScriptValue{};
    interp_destroy(interp);
}

TEST_F(TrayIconOnWine, RightReleaseShowsTheTrayMenu)
{
    MenuWatcher watcher;
    ASSERT_TRUE(watcher.Create(TestWindowArgs(L"Demo", 300, 620, 200, 100)));
    SetCursorPos(320, 650);
    // No option entries: three lines. A timer ends the menu should Wine send
    // no idle message.
    UINT_PTR timer = SetTimer(watcher.hwnd(), 1, 3000, EndMenuTimer);
    OnTrayMouseMessage(watcher.hwnd(), nullptr, WM_RBUTTONUP, 0);
    EXPECT_EQ("Hide Demo*|-|&Close|", watcher.outline);
    EXPECT_EQ(1, watcher.sysCommands);  // the dismissed menu's 0
    EXPECT_EQ(0u, watcher.lastSysCommand);

    watcher.outline.clear();
    OnTrayMouseMessage(watcher.hwnd(), nullptr, WM_RBUTTONUP, 0x1101);
    EXPECT_EQ("Hide Demo*|-|Config...|Help|-|About...|-|&Close|", watcher.outline);
    KillTimer(watcher.hwnd(), timer);
    watcher.Destroy();
}

}  // namespace
