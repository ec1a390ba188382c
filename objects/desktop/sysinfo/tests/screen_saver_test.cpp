// The screen-saver helpers over a recording stand-in for the system, on
// both system families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/desktop/sysinfo/screen_saver.h"

namespace {

// The flags choose which step fails and which system family answers. calls keeps the successful
// writes, the broadcast and the on/off switch in order; reads, ShortPath and SetTimeout leave no
// entry.
class FakeSaver : public ScreenSaverSystem {
public:
    bool windows95 = false;
    bool short_path_works = true;
    bool key_opens = true;
    bool value_writes = true;
    std::string system_ini;
    bool registry_has_value = false;
    std::string registry_value;
    bool active = false;
    int timeout = 600;
    std::vector<std::string> calls;

    bool IsWindows95Family() override { return windows95; }
    bool ShortPath(const std::string& path, std::string* short_path) override
    {
        if (!short_path_works) return false;
        *short_path = "C:\\PROGRA~1\\SAVER.SCR";
        return true;
    }
    std::string ReadSystemIniSaver() override { return system_ini; }
    bool WriteSystemIniSaver(const std::string& path) override
    {
        calls.push_back("ini " + path);
        system_ini = path;
        return true;
    }
    bool ReadDesktopSaver(std::string* path) override
    {
        if (!registry_has_value) return false;
        *path = registry_value;
        return true;
    }
    bool WriteDesktopSaver(const std::string& path, bool* key_opened) override
    {
        *key_opened = key_opens;
        // key_opened is set before this return, so the caller can tell a closed key from a refused
        // write. Nothing is recorded on either failure.
        if (!key_opens || !value_writes) return false;
        calls.push_back("registry " + path);
        registry_has_value = true;
        registry_value = path;
        return true;
    }
    void BroadcastIniChange() override { calls.push_back("broadcast"); }
    bool GetActive() override { return active; }
    bool SetActive(bool on) override
    {
        calls.push_back(on ? "active 1" : "active 0");
        active = on;
        return true;
    }
    int GetTimeout() override { return timeout; }
    bool SetTimeout(int seconds) override
    {
        timeout = seconds;
        return true;
    }
};

const char kProgram[] = "C:\\Program Files\\saver.scr";

}  // namespace

TEST(ScreenSaver, InstallOnTheNtFamilyWritesTheShortPathAndSwitchesOn)
{
    FakeSaver system;
    EXPECT_TRUE(InstallScreenSaver(system, kProgram));
    // Comparing the whole vector checks the order too: the value is stored before the broadcast,
    // and the saver is switched on last.
    EXPECT_EQ((std::vector<std::string>{"registry C:\\PROGRA~1\\SAVER.SCR", "broadcast", "active 1"}), system.calls);

    // From here on one step fails at a time. Each failure must end the install with false and with
    // no broadcast or switch after it.
    FakeSaver closed;
    closed.key_opens = false;
    EXPECT_FALSE(InstallScreenSaver(closed, kProgram));
    EXPECT_TRUE(closed.calls.empty());

    FakeSaver refused;
    refused.value_writes = false;
    EXPECT_FALSE(InstallScreenSaver(refused, kProgram));
    EXPECT_TRUE(refused.calls.empty());

    FakeSaver no_short_path;
    no_short_path.short_path_works = false;
    EXPECT_FALSE(InstallScreenSaver(no_short_path, kProgram));
    EXPECT_TRUE(no_short_path.calls.empty());
}

TEST(ScreenSaver, InstallOnTheWindows95FamilyWritesTheGivenPathToSystemIni)
{
    FakeSaver system;
    system.windows95 = true;
    EXPECT_TRUE(InstallScreenSaver(system, kProgram));
    // A single entry proves that this family gets the long path unshortened, with no registry
    // write, broadcast or switching on.
    EXPECT_EQ((std::vector<std::string>{std::string("ini ") + kProgram}), system.calls);
}

TEST(ScreenSaver, PathPrefersTheRegistry)
{
    // The old text shows that the path is emptied when no saver is found, not left as it was.
    std::string path = "stale";
    FakeSaver nt;
    EXPECT_EQ(0, GetScreenSaverPath(nt, &path));
    EXPECT_EQ("", path);
    nt.registry_has_value = true;
    nt.registry_value = "C:\\WINDOWS\\ssmyst.scr";
    EXPECT_EQ(1, GetScreenSaverPath(nt, &path));
    EXPECT_EQ("C:\\WINDOWS\\ssmyst.scr", path);

    FakeSaver old;
    old.windows95 = true;
    old.system_ini = "C:\\WINDOWS\\FLYING~1.SCR";
    // The registry has no value, so system.ini answers, and the result is a length instead of 1: 3
    // for the drive, 8 for the folder and its backslash, 12 for the file name.
    EXPECT_EQ(23, GetScreenSaverPath(old, &path));  // the characters read
    EXPECT_EQ("C:\\WINDOWS\\FLYING~1.SCR", path);
    // system_ini is still set, so this shows the registry winning on the older family as well; the
    // result drops from 23 to 1.
    old.registry_has_value = true;
    old.registry_value = "C:\\x.scr";
    EXPECT_EQ(1, GetScreenSaverPath(old, &path));
    EXPECT_EQ("C:\\x.scr", path);
}

TEST(ScreenSaver, ActiveAndTimeoutPassThrough)
{
    FakeSaver system;
    EXPECT_FALSE(IsScreenSaverActive(system));
    EXPECT_TRUE(SetScreenSaverActive(system, true));
    EXPECT_TRUE(IsScreenSaverActive(system));
    EXPECT_EQ(600, GetScreenSaverTimeout(system));
    EXPECT_TRUE(SetScreenSaverTimeout(system, 90));
    EXPECT_EQ(90, GetScreenSaverTimeout(system));
}
