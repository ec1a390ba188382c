// What the SysInfo class asks of the system, behind one interface so the
// class is tested natively with a stand-in that records what it is asked
// (in particular the requests to end the Windows session, which a test must
// never carry out).
#pragma once

#include <cstdint>
#include <string>

struct DisplayMode {
    int32_t bits_per_pel = 0;
    int32_t pels_width = 0;
    int32_t pels_height = 0;
    int32_t display_frequency = 0;
};

// The DEVMODE field flags of a mode change.
enum : uint32_t {
    DISPLAY_BITS_PER_PEL = 0x40000,
    DISPLAY_PELS_WIDTH = 0x80000,
    DISPLAY_PELS_HEIGHT = 0x100000,
    DISPLAY_FREQUENCY = 0x400000,
};

struct DisplayModeChange {
    DisplayMode mode;     // only the fields named by `fields` count
    uint32_t fields = 0;  // DISPLAY_* flags
    bool test_only = false;
};

struct OsVersion {
    uint32_t platform = 0, major = 0, minor = 0, build = 0;
    std::string service_pack;
};

// ExitWindowsEx flags.
enum : uint32_t { EXIT_LOGOFF = 0, EXIT_SHUTDOWN = 1, EXIT_REBOOT = 2, EXIT_POWEROFF = 8 };

class SysInfoSystem {
public:
    virtual ~SysInfoSystem() = default;
    // Enables the shutdown privilege, then ends the session as the flags say.
    virtual void EndSession(uint32_t flags) = 0;
    virtual bool ComputerName(std::string* name) = 0;
    virtual void SetComputerName(const std::string& name) = 0;
    virtual bool UserName(std::string* name) = 0;
    virtual bool Version(OsVersion* version) = 0;
    virtual bool SystemDirectory(std::string* path) = 0;
    virtual bool WindowsDirectory(std::string* path) = 0;
    // left, top, right, bottom
    virtual bool WorkArea(int32_t rect[4]) = 0;
    virtual void Memory(uint32_t* total, uint32_t* available) = 0;
    // The processor clock in MHz; false without a usable time-stamp counter.
    virtual bool CpuMhz(double* mhz) = 0;
    // The screen-saver helpers of the shell.
    virtual int ScreenSaverPath(std::string* path) = 0;
    virtual void InstallScreenSaver(const std::string& path) = 0;
    virtual bool ScreenSaverActive() = 0;
    virtual void SetScreenSaverActive(bool active) = 0;
    virtual int ScreenSaverTimeout() = 0;
    virtual void SetScreenSaverTimeout(int seconds) = 0;
    // Display modes: the index-th the driver enumerates, the current one,
    // and a change (ChangeDisplaySettings' answer).
    virtual bool DisplayModeAt(uint32_t index, DisplayMode* mode) = 0;
    virtual bool CurrentDisplayMode(DisplayMode* mode) = 0;
    virtual int32_t ChangeDisplayMode(const DisplayModeChange& change) = 0;
};

// The system's own (Windows only).
SysInfoSystem* WindowsSysInfoSystem();
