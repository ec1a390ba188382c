/*
 * Checks entering and leaving kiosk mode against a fake system held in plain fields, so no real
 * cursor, screen saver or taskbar is touched. Entering returns a bit set of the changes that took
 * effect, and leaving gets that set back to know what to undo. A scope object ties the two
 * together, so the tests read the fake's fields both while the scope lives and after it closes.
 * The cursor stands apart: it works by a counter, has no bit in the set and is not put back.
 */
#include <gtest/gtest.h>

#include "kiosk_mode.h"

namespace {

// A system with a cursor count, a screen saver and a taskbar; every call
// that fails is configurable.
struct FakeSystem : KioskSystem {
    bool windows95 = true;
    // Works like the Win32 display counter: the cursor shows at 0 or above and is hidden below 0.
    int cursorCount = 0;
    int cursorCalls = 0;
    bool saverRunning = false, saverActive = true, hasTaskbar = true, taskbarEnabled = true;
    bool failRunning = false, failActive = false;

    int ShowCursor(bool show) override
    {
        ++cursorCalls;
        return cursorCount += show ? 1 : -1;
    }
    bool IsWindows95Family() override { return windows95; }
    // The old value is handed out before the new one is stored, so the caller can tell a change of
    // its own from a flag that was already set. On failure neither is written.
    bool SetScreenSaverRunning(bool running, bool* was) override
    {
        if (failRunning) return false;
        *was = saverRunning;
        saverRunning = running;
        return true;
    }
    bool GetScreenSaverActive(bool* active) override
    {
        *active = saverActive;
        return true;
    }
    bool SetScreenSaverActive(bool active) override
    {
        if (failActive) return false;
        saverActive = active;
        return true;
    }
    // Success here means that a taskbar exists; the enabled flag is filled in either way.
    bool GetTaskbarEnabled(bool* enabled) override
    {
        *enabled = taskbarEnabled;
        return hasTaskbar;
    }
    void EnableTaskbar(bool enable) override { taskbarEnabled = enable; }
};

// Leaves kiosk mode however the test ends, as the player does at exit.
struct KioskScope {
    FakeSystem& system;
    uint32_t state;
    KioskScope(FakeSystem& s, uint32_t flags) : system(s), state(EnterKioskMode(s, flags)) {}
    ~KioskScope() { LeaveKioskMode(system, state); }
};

TEST(KioskMode, EveryChangeIsUndoneOnLeaving)
{
    FakeSystem system;
    {
        KioskScope kiosk(system, kKioskNoTaskSwitch | kKioskHideCursor | kKioskNoScreenSaver);
        // Hiding the cursor was asked for too, yet it adds no bit to the state.
        EXPECT_EQ(kiosk.state, kKioskSetSaverRunning | kKioskSaverDeactivated | kKioskTaskbarDisabled);
        EXPECT_TRUE(system.saverRunning);
        EXPECT_FALSE(system.saverActive);
        EXPECT_FALSE(system.taskbarEnabled);
        EXPECT_EQ(-1, system.cursorCount);
    }
    EXPECT_FALSE(system.saverRunning);
    EXPECT_TRUE(system.saverActive);
    EXPECT_TRUE(system.taskbarEnabled);
    EXPECT_EQ(-1, system.cursorCount);  // the cursor is left as it is
}

TEST(KioskMode, OnlyWhatSucceededIsRecordedAndUndone)
{
    FakeSystem system;
    system.saverActive = false;  // already off: leaving must not switch it on
    system.saverRunning = true;  // already set by someone else
    system.hasTaskbar = false;
    {
        KioskScope kiosk(system, kKioskNoTaskSwitch | kKioskNoScreenSaver);
        EXPECT_EQ(0u, kiosk.state);
    }
    EXPECT_FALSE(system.saverActive);
    EXPECT_TRUE(system.saverRunning);

    FakeSystem failing;
    // The saver is active this time, so only the failing calls keep its bits out of the state.
    failing.failRunning = failing.failActive = true;
    failing.taskbarEnabled = false;  // someone else disabled it
    KioskScope kiosk(failing, kKioskNoTaskSwitch | kKioskNoScreenSaver);
    EXPECT_EQ(0u, kiosk.state);
}

TEST(KioskMode, OnTheNtFamilyOnlyTheCursorChanges)
{
    FakeSystem system;
    system.windows95 = false;
    // From 2, one hide call would leave the cursor visible; it takes three to reach -1.
    system.cursorCount = 2;  // shown twice over
    {
        KioskScope kiosk(system, kKioskNoTaskSwitch | kKioskHideCursor | kKioskNoScreenSaver);
        EXPECT_EQ(0u, kiosk.state);
        EXPECT_EQ(-1, system.cursorCount);
        EXPECT_TRUE(system.saverActive);
        EXPECT_TRUE(system.taskbarEnabled);
        EXPECT_FALSE(system.saverRunning);
    }
    // Without the hide flag, entering shows the cursor: one call lifts the count from the -1 left
    // behind to 0.
    KioskScope shown(system, 0);
    EXPECT_EQ(0, system.cursorCount);
    EXPECT_FALSE(IsSysCommandAllowed(kKioskNoScreenSaver, 0xF140));
    // The low four bits of a system command are ignored, so 0xF14F counts as SC_SCREENSAVE,
    // 0xF140.
    EXPECT_FALSE(IsSysCommandAllowed(kKioskNoScreenSaver, 0xF14F));
    EXPECT_TRUE(IsSysCommandAllowed(kKioskNoScreenSaver, 0xF150));
    EXPECT_TRUE(IsSysCommandAllowed(kKioskNoTaskSwitch, 0xF140));
}

TEST(KioskMode, ACursorThatNeverAgreesEndsTheLoop)
{
    struct Stuck : FakeSystem {
        // The call is counted but the answer stays 0, which never means hidden, so only a cap on
        // attempts can end the loop.
        int ShowCursor(bool) override { return ++cursorCalls, 0; }
    } system;
    KioskScope kiosk(system, kKioskHideCursor);
    EXPECT_GT(system.cursorCalls, 1);
    EXPECT_LE(system.cursorCalls, 1024);
}

}  // namespace
