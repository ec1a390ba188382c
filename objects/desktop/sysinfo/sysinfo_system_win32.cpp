// The system's side of SysInfo.
#include <windows.h>

#include <cpuid.h>
#include <x86intrin.h>

#include "objects/desktop/sysinfo/screen_saver.h"
#include "objects/desktop/sysinfo/sysinfo_rules.h"
#include "objects/desktop/sysinfo/sysinfo_system.h"
#include "objects/desktop/system_folders_win32.h"

namespace {

// Windows keeps this privilege disabled in a token even for accounts that hold it, so it must be
// switched on before a shutdown, reboot or power-off. A failure here is not reported; EndSession
// calls ExitWindowsEx either way.
void enable_shutdown_privilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES privileges = {};
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        // TOKEN_PRIVILEGES has room for exactly one entry. If the lookup fails the adjustment is
        // skipped, but the token handle is still closed.
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

bool has_time_stamp_counter()
{
    unsigned int eax, ebx, ecx, edx;
    // __get_cpuid_max checks that CPUID exists (the ID flag can be toggled).
    if (__get_cpuid_max(0, nullptr) < 1) return false;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // Bit 4 of EDX in CPUID leaf 1 is the TSC flag. Without it the RDTSC instruction in CpuMhz
    // would fault.
    return (edx & (1u << 4)) != 0;
}

// Serves both an enumeration position from 0 and ENUM_CURRENT_SETTINGS. On false *mode is
// untouched, which is how a caller counting upwards learns that the list has ended.
bool read_mode(DWORD index, DisplayMode* mode)
{
    DEVMODEA devmode = {};
    // The size tells Windows which layout of the structure it may fill, so it is set before the
    // call.
    devmode.dmSize = sizeof devmode;
    if (!EnumDisplaySettingsA(nullptr, index, &devmode)) return false;
    mode->bits_per_pel = (int32_t)devmode.dmBitsPerPel;
    mode->pels_width = (int32_t)devmode.dmPelsWidth;
    mode->pels_height = (int32_t)devmode.dmPelsHeight;
    mode->display_frequency = (int32_t)devmode.dmDisplayFrequency;
    return true;
}

class WindowsSystem final : public SysInfoSystem {
public:
    void EndSession(uint32_t flags) override
    {
        enable_shutdown_privilege();
        ExitWindowsEx(flags, 0);
    }
    bool ComputerName(std::string* name) override
    {
        // 15 characters, the longest NetBIOS computer name, and the null.
        char buffer[16] = "";
        DWORD size = sizeof buffer;
        if (!GetComputerNameA(buffer, &size)) return false;
        // On success size is the length without the null, so it can be used directly.
        name->assign(buffer, size);
        return true;
    }
    void SetComputerName(const std::string& name) override { SetComputerNameA(name.c_str()); }
    bool UserName(std::string* name) override
    {
        // 256 characters, the longest user name, and the null.
        char buffer[257] = "";
        DWORD size = sizeof buffer;
        if (!GetUserNameA(buffer, &size)) return false;
        // Here size would include the null, unlike in ComputerName, so the text is taken up to its
        // terminator instead.
        name->assign(buffer);
        return true;
    }
    bool Version(OsVersion* version) override
    {
        OSVERSIONINFOA info = {};
        // GetVersionExA fails unless the size is filled in first.
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExA(&info)) return false;
        version->platform = info.dwPlatformId;
        version->major = info.dwMajorVersion;
        version->minor = info.dwMinorVersion;
        version->build = info.dwBuildNumber;
        version->service_pack = info.szCSDVersion;
        return true;
    }
    bool SystemDirectory(std::string* path) override { return ReadSystemFolder(path); }
    bool WindowsDirectory(std::string* path) override { return ReadWindowsFolder(path); }
    bool WorkArea(int32_t rect[4]) override
    {
        RECT area;
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return false;
        rect[0] = area.left;
        rect[1] = area.top;
        rect[2] = area.right;
        rect[3] = area.bottom;
        return true;
    }
    void Memory(uint32_t* total, uint32_t* available) override
    {
        MEMORYSTATUS status = {};
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        *total = (uint32_t)status.dwTotalPhys;
        *available = (uint32_t)status.dwAvailPhys;
    }
    bool CpuMhz(double* mhz) override
    {
        if (!has_time_stamp_counter()) return false;
        HANDLE process = GetCurrentProcess(), thread = GetCurrentThread();
        // Both priorities are saved before being raised, so that they can be put back after the
        // measurement. The raise keeps other threads from delaying the second counter read.
        const DWORD priority_class = GetPriorityClass(process);
        const int thread_priority = GetThreadPriority(thread);
        SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
        SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
        // Gives up the processor once, so that the first read follows a wake-up just as the second
        // one does.
        Sleep(10);
        const uint64_t start = __rdtsc();
        // The length must match the half second CpuMhzFromCycles assumes. The caller is blocked
        // for all of it.
        Sleep(500);
        const uint64_t end = __rdtsc();
        SetThreadPriority(thread, thread_priority);
        SetPriorityClass(process, priority_class);
        *mhz = CpuMhzFromCycles(end - start);
        return true;
    }
    int ScreenSaverPath(std::string* path) override { return GetScreenSaverPath(*SystemScreenSaver(), path); }
    // The leading :: reaches the free function; the plain name would find this method and not
    // compile with two arguments.
    void InstallScreenSaver(const std::string& path) override { ::InstallScreenSaver(*SystemScreenSaver(), path); }
    bool ScreenSaverActive() override { return IsScreenSaverActive(*SystemScreenSaver()); }
    void SetScreenSaverActive(bool active) override { ::SetScreenSaverActive(*SystemScreenSaver(), active); }
    int ScreenSaverTimeout() override { return GetScreenSaverTimeout(*SystemScreenSaver()); }
    void SetScreenSaverTimeout(int seconds) override { ::SetScreenSaverTimeout(*SystemScreenSaver(), seconds); }
    bool DisplayModeAt(uint32_t index, DisplayMode* mode) override { return read_mode(index, mode); }
    bool CurrentDisplayMode(DisplayMode* mode) override { return read_mode(ENUM_CURRENT_SETTINGS, mode); }
    int32_t ChangeDisplayMode(const DisplayModeChange& change) override
    {
        DEVMODEA devmode = {};
        devmode.dmSize = sizeof devmode;
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &devmode);
        // Set after the query, which fills dmFields itself. Windows then applies just the flagged
        // members, so the values copied for the others have no effect.
        devmode.dmFields = change.fields;
        devmode.dmBitsPerPel = (DWORD)change.mode.bits_per_pel;
        devmode.dmPelsWidth = (DWORD)change.mode.pels_width;
        devmode.dmPelsHeight = (DWORD)change.mode.pels_height;
        devmode.dmDisplayFrequency = (DWORD)change.mode.display_frequency;
        // CDS_TEST only asks whether the mode would work; CDS_UPDATEREGISTRY switches to it and
        // stores it for the user. 0 means success, and failures are negative.
        return ChangeDisplaySettingsA(&devmode, change.test_only ? CDS_TEST : CDS_UPDATEREGISTRY);
    }
};

}  // namespace

SysInfoSystem* WindowsSysInfoSystem()
{
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static WindowsSystem system;
    return &system;
}
