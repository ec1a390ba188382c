// The screen-saver helpers behind the SysInfo object: which program is the
// screen saver, whether it is on, and after how long. The rules are
// portable over ScreenSaverSystem; screen_saver_win32.cpp gives the system.
#pragma once

#include <string>

class ScreenSaverSystem {
public:
    virtual ~ScreenSaverSystem() = default;
    virtual bool IsWindows95Family() = 0;
    // The short (8.3) form of a path; false when it cannot be made.
    virtual bool ShortPath(const std::string& path, std::string* short_path) = 0;
    // SYSTEM.INI [boot] SCRNSAVE.EXE.
    virtual std::string ReadSystemIniSaver() = 0;
    virtual bool WriteSystemIniSaver(const std::string& path) = 0;
    // HKEY_CURRENT_USER "Control Panel\Desktop" value "SCRNSAVE.EXE".
    virtual bool ReadDesktopSaver(std::string* path) = 0;
    // Whether the value was written; key_opened tells whether the key opened.
    virtual bool WriteDesktopSaver(const std::string& path, bool* key_opened) = 0;
    // WM_WININICHANGE to every top-level window.
    virtual void BroadcastIniChange() = 0;
    // SystemParametersInfo: SPI_GET/SETSCREENSAVEACTIVE and ...TIMEOUT; the
    // setters send WM_WININICHANGE.
    virtual bool GetActive() = 0;
    virtual bool SetActive(bool active) = 0;
    virtual int GetTimeout() = 0;
    virtual bool SetTimeout(int seconds) = 0;
};

// The system's own (Windows only).
ScreenSaverSystem* SystemScreenSaver();

// Makes the program the screen saver and switches the screen saver on.
bool InstallScreenSaver(ScreenSaverSystem& system, const std::string& program_path);
// The screen saver's path into path: 1 when the registry names one, else
// the number of characters SYSTEM.INI gave (0 on the NT family).
int GetScreenSaverPath(ScreenSaverSystem& system, std::string* path);
bool IsScreenSaverActive(ScreenSaverSystem& system);
bool SetScreenSaverActive(ScreenSaverSystem& system, bool active);
int GetScreenSaverTimeout(ScreenSaverSystem& system);
bool SetScreenSaverTimeout(ScreenSaverSystem& system, int seconds);
