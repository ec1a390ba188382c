// SysInfo as scripts see it, over a stand-in system that records every
// request (nothing here ever ends a session or changes a display).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/sysinfo/sysinfo_class.h"
#include "objects/desktop/sysinfo/sysinfo_rules.h"

namespace {

// fails affects the names, the version, the folders and the work area; has_tsc alone governs the
// clock. Session ends, renames, installs and mode changes go into requests, while the saver's
// state and timeout are just stored in fields.
class RecordingSystem : public SysInfoSystem {
public:
    bool fails = false;
    bool has_tsc = true;
    std::vector<std::string> requests;
    // The second and third modes are equal on purpose of the listing test, which expects both to
    // appear.
    std::vector<DisplayMode> modes = {{8, 640, 480, 60}, {32, 800, 600, 60}, {32, 800, 600, 60}, {32, 1024, 768, 75}};
    DisplayMode current = {32, 1024, 768, 75};
    DisplayModeChange last_change;
    int32_t change_answer = 0;
    std::string saver;
    bool saver_active = false;
    int saver_timeout = 300;

    void EndSession(uint32_t flags) override { requests.push_back("exit " + std::to_string(flags)); }
    // The comma expression assigns and then yields true. With fails set, && stops before it and
    // *name stays untouched; the other one-line getters work the same way.
    bool ComputerName(std::string* name) override { return !fails && (*name = "QVHOST", true); }
    void SetComputerName(const std::string& name) override { requests.push_back("computer " + name); }
    bool UserName(std::string* name) override { return !fails && (*name = "tester", true); }
    bool Version(OsVersion* version) override
    {
        // Both halves of the build below are 0x0A28, which is 2600, so the text shows 2600 only if
        // the high 16 bits are dropped.
        if (fails) return false;
        *version = {2, 5, 1, 0x0A280A28, "Service Pack 2"};
        return true;
    }
    bool SystemDirectory(std::string* path) override { return !fails && (*path = "C:\\WINDOWS\\system32", true); }
    bool WindowsDirectory(std::string* path) override { return !fails && (*path = "C:\\WINDOWS", true); }
    bool WorkArea(int32_t rect[4]) override
    {
        if (fails) return false;
        // Four different values, so that swapped edges would show in the script's result.
        rect[0] = 0, rect[1] = 10, rect[2] = 1024, rect[3] = 738;
        return true;
    }
    void Memory(uint32_t* total, uint32_t* available) override
    {
        *total = 0xF0000000u;  // above 2 GiB: unsigned
        *available = 1234567;
    }
    bool CpuMhz(double* mhz) override { return has_tsc && (*mhz = 1500.5, true); }
    int ScreenSaverPath(std::string* path) override
    {
        *path = saver;
        // With no saver the answer is 0, which the script sees as null.
        return saver.empty() ? 0 : 1;
    }
    void InstallScreenSaver(const std::string& path) override
    {
        requests.push_back("install " + path);
        saver = path;
    }
    bool ScreenSaverActive() override { return saver_active; }
    void SetScreenSaverActive(bool active) override { saver_active = active; }
    int ScreenSaverTimeout() override { return saver_timeout; }
    void SetScreenSaverTimeout(int seconds) override { saver_timeout = seconds; }
    bool DisplayModeAt(uint32_t index, DisplayMode* mode) override
    {
        // Indexes 0 to 3 succeed and 4 ends the enumeration.
        if (index >= modes.size()) return false;
        *mode = modes[index];
        return true;
    }
    bool CurrentDisplayMode(DisplayMode* mode) override
    {
        *mode = current;
        return true;
    }
    int32_t ChangeDisplayMode(const DisplayModeChange& change) override
    {
        // The whole change is kept, so a test can check the flags apart from the mode values.
        last_change = change;
        requests.push_back(change.test_only ? "test mode" : "change mode");
        return change_answer;
    }
};

class SysInfoScript : public ::testing::Test {
protected:
    // The class registers only over a system.
    void SetUp() override
    {
        // Must come before the runner is built, because building it registers the class.
        SetSysInfoSystem(&system);
        runner = std::make_unique<ScriptRunner>(std::vector<ClassRegistrar>{SysInfo_Register});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the script engine goes first, while the system its class uses is
        // still set.
        runner.reset();
        SetSysInfoSystem(nullptr);
    }

    // The value of the last expression as text, or the failure.
    std::string Run(const std::string& source) { return runner->run(source); }

    RecordingSystem system;
    std::unique_ptr<ScriptRunner> runner;
};

TEST_F(SysInfoScript, SessionRequestsCarryTheirExitFlags)
{
    EXPECT_EQ("undefined undefined undefined undefined",
              Run("SysInfo.powerOff() + ' ' + SysInfo.logOff() + ' ' + SysInfo.reboot() + ' ' + SysInfo.shutdown()"));
    // The flags follow the order of the calls in the script: power off 8, log off 0, reboot 2,
    // shutdown 1.
    EXPECT_EQ((std::vector<std::string>{"exit 8", "exit 0", "exit 2", "exit 1"}), system.requests);
}

TEST_F(SysInfoScript, NamesFoldersAndNumbers)
{
    struct Case {
        const char* source;
        const char* expected;
    };
    // The first case shows that calling SysInfo as a function gives back the same object. The
    // memory case expects 0xF0000000 as 4026531840; read as signed it would be negative. The last
    // case shows that writes to the version and the user name are ignored without an error.
    const Case cases[] = {
        {"SysInfo + ' ' + new SysInfo() + ' ' + (SysInfo() == SysInfo)", "[object SysInfo] [object SysInfo] true"},
        {"SysInfo.computerName + ' ' + SysInfo.userName", "QVHOST tester"},
        {"SysInfo.version", "Windows XP 5.01.2600 Service Pack 2"},
        {"SysInfo.sysDir + ' ' + SysInfo.winDir", "C:\\WINDOWS\\system32 C:\\WINDOWS"},
        {"[SysInfo.workareaLeft, SysInfo.workareaTop, SysInfo.workareaRight, SysInfo.workareaBottom].join()",
         "0,10,1024,738"},
        {"SysInfo.totalPhysMemory + ' ' + SysInfo.availPhysMemory", "4026531840 1234567"},
        {"SysInfo.cpuSpeed", "1500.5"},
        {"SysInfo.version = 'x'; SysInfo.userName = 'y'; SysInfo.version + ' ' + SysInfo.userName",
         "Windows XP 5.01.2600 Service Pack 2 tester"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Run(c.source)) << c.source;
}

TEST_F(SysInfoScript, FailuresGiveNullFalseOrNaN)
{
    system.fails = true;
    system.has_tsc = false;
    // The expected text relies on join writing a null element as the word null.
    EXPECT_EQ("null null null false false", Run("[SysInfo.computerName, SysInfo.userName, SysInfo.version, "
                                                "SysInfo.sysDir, SysInfo.winDir].join(' ').replace(/,/g, ' ')"));
    // typeof tells a real null, whose type is object, from a string that reads "null".
    EXPECT_EQ("object object object", Run("typeof SysInfo.computerName + ' ' + typeof SysInfo.userName + ' ' + "
                                          "typeof SysInfo.version"));
    // The folders answer with the boolean false, unlike the names, which give null.
    EXPECT_EQ("boolean false", Run("typeof SysInfo.sysDir + ' ' + SysInfo.winDir"));
    // isNaN is needed because NaN does not equal even itself.
    EXPECT_EQ("true true true", Run("isNaN(SysInfo.workareaTop) + ' ' + isNaN(SysInfo.workareaRight) + ' ' + "
                                    "isNaN(SysInfo.cpuSpeed)"));
}

TEST_F(SysInfoScript, WritesReachTheSystem)
{
    EXPECT_EQ("object", Run("typeof SysInfo.screenSaver"));  // null: none installed
    // Four backslashes here are two in the script and one in the path. The values are converted on
    // writing: 1 becomes true, and '120.7' becomes the whole number 120.
    EXPECT_EQ("C:\\SAVER.SCR true 120",
              Run("SysInfo.screenSaver = 'C:\\\\SAVER.SCR'; SysInfo.screenSaverActive = 1;"
                  "SysInfo.screenSaverTimeout = '120.7'; SysInfo.computerName = 'NEWNAME';"
                  "SysInfo.screenSaver + ' ' + SysInfo.screenSaverActive + ' ' + SysInfo.screenSaverTimeout"));
    // The switch and the timeout leave no entry, so just the install and the rename remain, in
    // script order.
    EXPECT_EQ((std::vector<std::string>{"install C:\\SAVER.SCR", "computer NEWNAME"}), system.requests);
    // An empty string converts to false, so this turns off what the 1 above turned on.
    EXPECT_EQ("false", Run("SysInfo.screenSaverActive = ''; SysInfo.screenSaverActive"));
}

TEST_F(SysInfoScript, DisplayModes)
{
    // The modes arrive in the driver's order, with the repeated one kept.
    EXPECT_EQ("4 8x640x480@60 32x800x600@60 32x800x600@60 32x1024x768@75",
              Run("var modes = SysInfo.getDisplaySettings(); var text = modes.length;"
                  "for (var i = 0; i < modes.length; i++) { var m = modes[i];"
                  " text += ' ' + m.bitsPerPel + 'x' + m.pelsWidth + 'x' + m.pelsHeight + '@' + m.displayFrequency; }"
                  "text"));
    EXPECT_EQ("32 1024 768 75", Run("var m = SysInfo.displaySetting;"
                                    "m.bitsPerPel + ' ' + m.pelsWidth + ' ' + m.pelsHeight + ' ' + m.displayFrequency"));

    // Only the named fields change; `test` asks for a test and gets the answer.
    EXPECT_EQ("0", Run("var want = {pelsWidth: 800, pelsHeight: '600', test: true}; SysInfo.displaySetting = want;"
                       "want.test"));
    EXPECT_TRUE(system.last_change.test_only);
    // The string '600' is converted and counts like a number. Depth and frequency were not named,
    // so their flags must be absent.
    EXPECT_EQ(uint32_t(DISPLAY_PELS_WIDTH | DISPLAY_PELS_HEIGHT), system.last_change.fields);
    EXPECT_EQ(800, system.last_change.mode.pels_width);
    EXPECT_EQ(600, system.last_change.mode.pels_height);
    EXPECT_EQ(32, system.last_change.mode.bits_per_pel);  // the current mode's

    // Inherited members count; no `test` makes a real change, whose answer
    // lands in `test`.
    system.change_answer = -2;
    // The two values sit on the function Mode itself, and the new object is expected to find them
    // there. want has no test of its own before the assignment, so the -2 read back was put there
    // by the setter.
    EXPECT_EQ("-2", Run("function Mode() {} Mode.bitsPerPel = 16; Mode.displayFrequency = 85;"
                        "var want = new Mode(); SysInfo.displaySetting = want; want.test"));
    EXPECT_FALSE(system.last_change.test_only);
    // Width and height are not named this time, so the flags are the opposite pair to those of the
    // first change.
    EXPECT_EQ(uint32_t(DISPLAY_BITS_PER_PEL | DISPLAY_FREQUENCY), system.last_change.fields);
    EXPECT_EQ(16, system.last_change.mode.bits_per_pel);
    EXPECT_EQ(85, system.last_change.mode.display_frequency);

    // Anything but an object is ignored.
    system.requests.clear();
    // null is tried as well because typeof calls it an object, yet it must be ignored like the
    // number and the string.
    Run("SysInfo.displaySetting = 5; SysInfo.displaySetting = 'x'; SysInfo.displaySetting = null;");
    EXPECT_TRUE(system.requests.empty());
}

TEST(SysInfoRules, VersionTexts)
{
    struct Case {
        OsVersion version;
        const char* text;
    };
    // The build is padded to at least four digits: 0 gives 0000, 0x040003B6 keeps 0x03B6 and gives
    // 0950, and 19045 keeps all five. A system without a name leaves the text starting with the
    // space, and a service pack's own spaces add to the one after the build.
    const Case cases[] = {
        {{0, 3, 11, 0, ""}, "Windows 32s 3.11.0000 "},
        {{1, 4, 0, 0x040003B6, ""}, "Windows 95 4.00.0950 "},
        {{1, 4, 10, 0x040A08AE, " A "}, "Windows 98 4.10.2222  A "},
        {{1, 4, 90, 0x045A0BB8, " "}, "Windows ME 4.90.3000  "},
        {{2, 4, 0, 1381, "Service Pack 6"}, "Windows NT 4.00.1381 Service Pack 6"},
        {{2, 5, 0, 2195, ""}, "Windows 2000 5.00.2195 "},
        {{2, 5, 1, 2600, "Service Pack 2"}, "Windows XP 5.01.2600 Service Pack 2"},
        {{2, 6, 1, 7601, "Service Pack 1"}, " 6.01.7601 Service Pack 1"},
        {{2, 10, 0, 19045, ""}, " 10.00.19045 "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, VersionText(c.version));
}

TEST(SysInfoRules, ClockFromCycles)
{
    // 2e-6 has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(1000.0, CpuMhzFromCycles(500000000));
    EXPECT_DOUBLE_EQ(0.0, CpuMhzFromCycles(0));
    // Only the low 32 bits of the difference count.
    EXPECT_DOUBLE_EQ(CpuMhzFromCycles(12345), CpuMhzFromCycles((1ull << 32) + 12345));
}

}  // namespace
