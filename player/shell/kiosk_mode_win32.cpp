/*
 * Implements the kiosk interface with user32 calls and keeps the one kiosk state of the process.
 * StartKioskMode enters and stores the mask of changes, and EndKioskMode hands that mask back to
 * be undone. The state sits in a static object whose destructor undoes it if nobody called
 * EndKioskMode before.
 */
#include "kiosk_mode_win32.h"

#include <windows.h>

#include "player_state.h"
#include "project_settings.h"
#include "shell_services.h"

namespace {

HWND FindTaskbar() { return FindWindowA("Shell_traywnd", ""); }

struct KeptKiosk {
    bool entered = false;
    uint32_t state = 0;
    // The process may end without the player's own exit path: undo then too.
    ~KeptKiosk()
    {
        if (!entered) return;
        Win32KioskSystem system;
        LeaveKioskMode(system, state);
    }
};

KeptKiosk& Kept()
{
    // Created at the first call and destroyed during static destruction, which is when the
    // destructor above gets its chance.
    static KeptKiosk kept;
    return kept;
}

}  // namespace

// The top bit of GetVersion is set on the Windows 95 family and clear on NT.
Win32KioskSystem::Win32KioskSystem() : windows95_((GetVersion() & 0x80000000u) != 0) {}

int Win32KioskSystem::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

bool Win32KioskSystem::SetScreenSaverRunning(bool running, bool* was_running)
{
    BOOL previous = FALSE;
    if (!SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &previous, 0)) return false;
    *was_running = previous != FALSE;
    return true;
}

bool Win32KioskSystem::GetScreenSaverActive(bool* active)
{
    BOOL on = FALSE;
    if (!SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &on, 0)) return false;
    *active = on != FALSE;
    return true;
}

bool Win32KioskSystem::SetScreenSaverActive(bool active)
{
    // The final 0 keeps the change out of the user's profile and sends no change message to other
    // windows.
    return SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, 0) != FALSE;
}

bool Win32KioskSystem::GetTaskbarEnabled(bool* enabled)
{
    // Looked up on each call, since the taskbar window is replaced when the shell restarts.
    HWND taskbar = FindTaskbar();
    if (!taskbar) return false;
    *enabled = IsWindowEnabled(taskbar) != FALSE;
    return true;
}

void Win32KioskSystem::EnableTaskbar(bool enable)
{
    if (HWND taskbar = FindTaskbar()) EnableWindow(taskbar, enable ? TRUE : FALSE);
}

void StartKioskMode(uint32_t kiosk_flags)
{
    // Must come first: entering on top of a kept state would find the saver and taskbar already
    // off, record nothing, and lose what has to be restored.
    EndKioskMode();
    Win32KioskSystem system;
    KeptKiosk& kept = Kept();
    kept.state = EnterKioskMode(system, kiosk_flags);
    kept.entered = true;
}

void EndKioskMode()
{
    KeptKiosk& kept = Kept();
    if (!kept.entered) return;
    // Cleared before the undo, so that a second call or the destructor does nothing more.
    kept.entered = false;
    Win32KioskSystem system;
    LeaveKioskMode(system, kept.state);
    kept.state = 0;
}

// Zero also while kiosk mode is on, if entering changed nothing that needs undoing.
uint32_t KeptKioskState() { return Kept().state; }

// The main frame's hooks.
void ReapplyKioskMode() { StartKioskMode(ProjectSettingsRecord().kioskFlags); }

bool KioskAllowsSystemCommand(UINT id) { return IsSysCommandAllowed(ProjectSettingsRecord().kioskFlags, id); }
