/*
 * Decides where the screen-saver setting is kept and what follows a change, leaving the platform
 * work to the ScreenSaverSystem passed in. Installing stores the full path in SYSTEM.INI on the
 * Windows 95 family and the short path in the registry otherwise. A successful registry write is
 * then broadcast and the saver switched on. The query lets a registry value override the
 * SYSTEM.INI one.
 */
#include "objects/desktop/sysinfo/screen_saver.h"

bool InstallScreenSaver(ScreenSaverSystem& system, const std::string& program_path)
{
    std::string short_path;
    // Comes before the family check, so a path with no short form changes nothing on either
    // family.
    if (!system.ShortPath(program_path, &short_path)) return false;
    if (system.IsWindows95Family()) return system.WriteSystemIniSaver(program_path);
    bool key_opened = false;
    const bool written = system.WriteDesktopSaver(short_path, &key_opened);
    if (!key_opened) return false;
    if (written) {
        system.BroadcastIniChange();
        system.SetActive(true);
    }
    return written;
}

int GetScreenSaverPath(ScreenSaverSystem& system, std::string* path)
{
    int answer = 0;
    path->clear();
    if (system.IsWindows95Family()) {
        *path = system.ReadSystemIniSaver();
        answer = (int)path->size();
    }
    std::string registered;
    // A 12-character SYSTEM.INI path alone answers 12; once a registry value is read, the answer
    // is 1 and its text replaces that path.
    if (system.ReadDesktopSaver(&registered)) {
        *path = registered;
        answer = 1;
    }
    return answer;
}

bool IsScreenSaverActive(ScreenSaverSystem& system) { return system.GetActive(); }
bool SetScreenSaverActive(ScreenSaverSystem& system, bool active) { return system.SetActive(active); }
int GetScreenSaverTimeout(ScreenSaverSystem& system) { return system.GetTimeout(); }
bool SetScreenSaverTimeout(ScreenSaverSystem& system, int seconds) { return system.SetTimeout(seconds); }
