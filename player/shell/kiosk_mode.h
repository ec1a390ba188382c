// Kiosk mode: hides the mouse cursor and, on the Windows 95 family, blocks
// task switching, disables the taskbar and switches the screen saver off.
// Entering answers what it changed, so that leaving undoes exactly that.
// The system is reached through a small interface so the rules run without
// one.
#pragma once

#include <cstdint>

// Kiosk flags of the settings.
constexpr uint32_t kKioskNoTaskSwitch = 0x1, kKioskHideCursor = 0x10, kKioskNoScreenSaver = 0x100;
// Bits of the state that entering answers.
constexpr uint32_t kKioskSetSaverRunning = 0x1, kKioskSaverDeactivated = 0x10, kKioskTaskbarDisabled = 0x100;

class KioskSystem {
public:
    virtual ~KioskSystem() = default;
    // One ShowCursor call; answers the display count after it.
    virtual int ShowCursor(bool show) = 0;
    virtual bool IsWindows95Family() = 0;
    // Each answers false when the system call fails.
    virtual bool SetScreenSaverRunning(bool running, bool* was_running) = 0;
    virtual bool GetScreenSaverActive(bool* active) = 0;
    virtual bool SetScreenSaverActive(bool active) = 0;
    // False when there is no taskbar window.
    virtual bool GetTaskbarEnabled(bool* enabled) = 0;
    virtual void EnableTaskbar(bool enable) = 0;
};

uint32_t EnterKioskMode(KioskSystem& system, uint32_t kiosk_flags);
// Undoes what the state records; the cursor is left as it is.
void LeaveKioskMode(KioskSystem& system, uint32_t state);
// False for the screen-saver commands while kiosk mode keeps the saver off.
bool IsSysCommandAllowed(uint32_t kiosk_flags, uint32_t command);
