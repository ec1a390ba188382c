// Kiosk mode on the running system, and the player's kept state: entered at
// start-up, entered again after the options sheet, and always left at exit
// (also when the process ends without the normal exit path).
#pragma once

#include <cstdint>

#include "kiosk_mode.h"

class Win32KioskSystem : public KioskSystem {
public:
    Win32KioskSystem();
    // Tests may act as if on the Windows 95 family.
    explicit Win32KioskSystem(bool windows95_family) : windows95_(windows95_family) {}

    int ShowCursor(bool show) override;
    bool IsWindows95Family() override { return windows95_; }
    bool SetScreenSaverRunning(bool running, bool* was_running) override;
    bool GetScreenSaverActive(bool* active) override;
    bool SetScreenSaverActive(bool active) override;
    bool GetTaskbarEnabled(bool* enabled) override;
    void EnableTaskbar(bool enable) override;

private:
    bool windows95_;
};

// The player's kiosk mode: Start enters with the flags (leaving any state
// kept before), End undoes the kept state once.
void StartKioskMode(uint32_t kiosk_flags);
void EndKioskMode();
uint32_t KeptKioskState();
