// The application object's printer choice and speaker mute, inside one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player_app.h"

namespace {

HGLOBAL DevModeNamed(const char* device)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
    std::strncpy(reinterpret_cast<char*>(mode->dmDeviceName), device, sizeof mode->dmDeviceName);
    mode->dmSize = sizeof(DEVMODEA);
    GlobalUnlock(block);
    return block;
}

TEST(PlayerAppPrinter, TheChosenPrinterNamesTheDevice)
{
    std::string name;
    EXPECT_FALSE(GetDefaultPrinterName(name));  // no application object
    {
        CPlayerApp app;
        SetAppPrinterHandles(DevModeNamed("Office Laser"), GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64));
        ASSERT_TRUE(GetDefaultPrinterName(name));
        EXPECT_EQ("Office Laser", name);
        // A full 32-character name has no terminator in the block.
        SetAppPrinterHandles(DevModeNamed("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), app.printerDevNames);
        ASSERT_TRUE(GetDefaultPrinterName(name));
        EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", name);
    }
    EXPECT_FALSE(GetDefaultPrinterName(name));
}

TEST(PlayerAppMute, NothingWantedTouchesNoMixer)
{
    unsigned char saved = 7;
    EXPECT_FALSE(SetSpeakerMute(&saved, true, 0));
    EXPECT_EQ(7, saved);
}

}  // namespace

#include "main_frame.h"

namespace {

TEST(ExecProgram, FindsProgramsInTheSystemsFoldersWithoutAddingAnExtension)
{
    EXPECT_EQ("", FindProgramOnSystem("notepad"));
    std::string found = FindProgramOnSystem("notepad.exe");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ("\\notepad.exe", found.substr(found.size() - 12));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(0, _strnicmp(found.c_str(), windows, strlen(windows)));
    EXPECT_EQ("", FindProgramOnSystem("no-such-program.exe"));
}

}  // namespace
