/*
 * Applies the kiosk flags through the KioskSystem interface and reports in a bit mask which
 * settings it really changed. The caller keeps that mask and hands it to LeaveKioskMode, which
 * reverts only the recorded changes. Outside the Windows 95 family only the cursor is touched and
 * the mask is 0.
 */
#include "kiosk_mode.h"

namespace {

// ShowCursor moves the display count by one a call; this bounds the loop
// should a system never reach the wanted side.
constexpr int kMaxCursorCalls = 1024;

}  // namespace

uint32_t EnterKioskMode(KioskSystem& system, uint32_t flags)
{
    const bool show = !(flags & kKioskHideCursor);
    for (int i = 0; i < kMaxCursorCalls; ++i) {
        const int count = system.ShowCursor(show);
        // Windows shows the cursor while the count is 0 or more. Hiding from a count of 2 takes
        // three calls, giving 1, 0 and -1.
        if (show ? count >= 0 : count < 0) break;
    }
    if (!system.IsWindows95Family()) return 0;

    uint32_t state = 0;
    if (flags & kKioskNoTaskSwitch) {
        bool was_running = true;
        // Recorded only if the state was off before; otherwise leaving would switch off what was
        // already on at entry.
        if (system.SetScreenSaverRunning(true, &was_running) && !was_running) state |= kKioskSetSaverRunning;
    }
    if (flags & kKioskNoScreenSaver) {
        bool active = false;
        if (system.GetScreenSaverActive(&active) && active && system.SetScreenSaverActive(false))
            state |= kKioskSaverDeactivated;
    }
    if (flags & kKioskNoTaskSwitch) {
        bool enabled = false;
        if (system.GetTaskbarEnabled(&enabled) && enabled) {
            system.EnableTaskbar(false);
            state |= kKioskTaskbarDisabled;
        }
    }
    return state;
}

void LeaveKioskMode(KioskSystem& system, uint32_t state)
{
    if (!system.IsWindows95Family()) return;
    bool ignored = false;
    if (state & kKioskSetSaverRunning) system.SetScreenSaverRunning(false, &ignored);
    if (state & kKioskSaverDeactivated) system.SetScreenSaverActive(true);
    // The query only tells whether a taskbar window exists now; the value it returns is not used.
    if ((state & kKioskTaskbarDisabled) && system.GetTaskbarEnabled(&ignored)) system.EnableTaskbar(true);
}

bool IsSysCommandAllowed(uint32_t flags, uint32_t command)
{
    // Windows uses the low four bits of a system command itself, so 0xF142 must also count as
    // 0xF140, SC_SCREENSAVE.
    const bool screen_saver = (command & 0xFFF0) == 0xF140;
    return !(screen_saver && (flags & kKioskNoScreenSaver));
}
