// The system side of the screen-saver helpers.
#include <windows.h>

#include <vector>

#include "objects/desktop/setting_change_win32.h"
#include "objects/desktop/sysinfo/screen_saver.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kSaverValue[] = "SCRNSAVE.EXE";

// Holds no state: each call asks Windows afresh, so one shared instance can serve all callers.
class SystemSaver final : public ScreenSaverSystem {
public:
    // The top bit of GetVersion is set on the Windows 95 family and clear on NT.
    bool IsWindows95Family() override { return (GetVersion() & 0x80000000u) != 0; }

    bool ShortPath(const std::string& path, std::string* short_path) override
    {
        // With no buffer the call returns the room needed, terminator included; with a large
        // enough buffer it returns the length without it. A second result that reaches the buffer
        // size therefore means the text did not fit, and the path is refused.
        DWORD needed = GetShortPathNameA(path.c_str(), nullptr, 0);
        if (needed == 0) return false;
        std::vector<char> buffer(needed + 1, '\0');
        DWORD got = GetShortPathNameA(path.c_str(), buffer.data(), (DWORD)buffer.size());
        if (got == 0 || got >= buffer.size()) return false;
        short_path->assign(buffer.data(), got);
        return true;
    }

    std::string ReadSystemIniSaver() override
    {
        char buffer[MAX_PATH] = "";
        // The count returned leaves out the terminator, and a missing entry gives the empty
        // default, so the caller sees an empty string.
        DWORD got = GetPrivateProfileStringA("boot", kSaverValue, "", buffer, sizeof buffer, "SYSTEM.INI");
        return std::string(buffer, got);
    }

    bool WriteSystemIniSaver(const std::string& path) override
    {
        return WritePrivateProfileStringA("boot", kSaverValue, path.c_str(), "SYSTEM.INI") != 0;
    }

    bool ReadDesktopSaver(std::string* path) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        char buffer[MAX_PATH + 1] = "";
        // One byte less than the buffer is offered, because a registry string may be stored
        // without its terminating zero and room must remain to add one.
        DWORD size = MAX_PATH, type = 0;
        LONG status = RegQueryValueExA(key, kSaverValue, nullptr, &type, (BYTE*)buffer, &size);
        RegCloseKey(key);
        // An expandable string is accepted too, but its environment variables stay unexpanded in
        // the result.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
        // The size now holds the bytes read. For "a.scr" stored with its zero that is 6, and the
        // extra zero goes to index 6.
        buffer[size < sizeof buffer ? size : MAX_PATH] = '\0';
        path->assign(buffer);
        return true;
    }

    bool WriteDesktopSaver(const std::string& path, bool* key_opened) override
    {
        HKEY key = nullptr;
        *key_opened = RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS;
        if (!*key_opened) return false;
        // The byte count of a REG_SZ value includes the terminator, hence the added one.
        LONG status = RegSetValueExA(key, kSaverValue, 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    void BroadcastIniChange() override { BroadcastSettingChange(); }

    bool GetActive() override
    {
        // Preset so that a failed query reads as switched off; the timeout below starts from 0 for
        // the same reason.
        BOOL active = FALSE;
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        return active != FALSE;
    }
    bool SetActive(bool active) override
    {
        return SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, SPIF_SENDWININICHANGE) != 0;
    }
    int GetTimeout() override
    {
        int seconds = 0;
        SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0);
        return seconds;
    }
    bool SetTimeout(int seconds) override
    {
        return SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, (UINT)seconds, nullptr, SPIF_SENDWININICHANGE) != 0;
    }
};

}  // namespace

ScreenSaverSystem* SystemScreenSaver()
{
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static SystemSaver system;
    return &system;
}
