// The application object's printer choice and speaker mute, inside one process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player_app.h"
#include "player_state.h"
#include "shell_services.h"
#include "speaker_mute.h"

namespace {

// Makes a movable block like the ones print dialogs hand back, so it must be locked for writing
// and unlocked again. strncpy fills the rest of the name with zeros, but writes no terminator when
// the name takes up all 32 characters.
HGLOBAL DevModeNamed(const char* device)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(block));
    std::strncpy(reinterpret_cast<char*>(mode->dmDeviceName), device, sizeof mode->dmDeviceName);
    mode->dmSize = sizeof(DEVMODEA);
    GlobalUnlock(block);
    return block;
}

// The inner scope decides how long the application object lives. The printer name can be had only
// while it exists, so the query is repeated before and after.
TEST(PlayerAppPrinter, TheChosenPrinterNamesTheDevice)
{
    std::string name;
    EXPECT_FALSE(GetDefaultPrinterName(name));  // no application object
    {
        CPlayerApp app;
        // The second block is all zeros: the name has to come from the device mode, not from the
        // device names.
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

// A mixer that records what the player asked of it.
class RecordingMixer : public SpeakerMixer {
public:
    // Acts as the speaker's state. Every call is also logged in order with a space after it, so a
    // test can compare the whole conversation as one string.
    bool muted = false;
    std::string calls;
    bool GetMute(bool* value) override
    {
        calls += "get ";
        *value = muted;
        return true;
    }
    bool SetMute(bool value) override
    {
        calls += value ? "mute " : "unmute ";
        muted = value;
        return true;
    }
};

class PlayerAppMute : public ::testing::Test {
protected:
    void SetUp() override { UseSpeakerMixer(&mixer_); }
    void TearDown() override
    {
        // Has to run while the recording mixer is still in place, since restoring may call it. The
        // project settings are global as well and are reset for the same reason.
        RestoreSpeakerMute();  // nothing left for the next test
        UseSpeakerMixer(nullptr);
        ProjectSettingsRecord() = ProjectSettings();
    }
    RecordingMixer mixer_;
};

// With no mute flag the call reports false and leaves both the mixer and the caller's saved byte
// alone; 7 is there to show any write.
TEST_F(PlayerAppMute, NothingWantedTouchesNoMixer)
{
    unsigned char saved = 7;
    EXPECT_FALSE(SetSpeakerMute(&saved, true, 0));
    EXPECT_EQ(7, saved);
    EXPECT_EQ("", mixer_.calls);
}

// Start-up finds the speaker on and mutes it. The two later calls find it muted already and only
// read, and they must not take that for the state to restore. Exit therefore unmutes exactly once.
TEST_F(PlayerAppMute, ExitRestoresWhatTheFirstMuteFoundHoweverOftenItWasApplied)
{
    ProjectSettingsRecord().soundHelpFlags = 0x100;
    ApplyStartupSpeakerMute(0x100);  // start-up
    EXPECT_TRUE(mixer_.muted);
    ReapplySpeakerMute();  // OK in the options sheet, twice
    ReapplySpeakerMute();
    EXPECT_TRUE(mixer_.muted);
    RestoreSpeakerMute();  // exit
    EXPECT_FALSE(mixer_.muted);
    EXPECT_EQ("get mute get get unmute ", mixer_.calls);
}

// The state to restore must be noted at the first real mute, not only at start-up, or the speaker
// would stay muted after exit here.
TEST_F(PlayerAppMute, AMuteFirstAppliedFromTheSheetIsRestoredToo)
{
    ApplyStartupSpeakerMute(0);  // the project did not ask at start-up
    ProjectSettingsRecord().soundHelpFlags = 0x100;
    ReapplySpeakerMute();
    ReapplySpeakerMute();
    RestoreSpeakerMute();
    EXPECT_FALSE(mixer_.muted);
}

// Every read finds the speaker muted, so neither muting nor restoring may set anything.
TEST_F(PlayerAppMute, ASpeakerMutedBeforeStaysMuted)
{
    mixer_.muted = true;
    ProjectSettingsRecord().soundHelpFlags = 0x100;
    ApplyStartupSpeakerMute(0x100);
    ReapplySpeakerMute();
    RestoreSpeakerMute();
    EXPECT_TRUE(mixer_.muted);
    EXPECT_EQ("get get ", mixer_.calls);  // never changed, so nothing to put back
}

}  // namespace

#include "main_frame.h"

namespace {

// The name is searched exactly as given, so "notepad" without its extension finds nothing, and an
// unknown program gives an empty string.
TEST(ExecProgram, FindsProgramsInTheSystemsFoldersWithoutAddingAnExtension)
{
    EXPECT_EQ("", FindProgramOnSystem("notepad"));
    std::string found = FindProgramOnSystem("notepad.exe");
    ASSERT_FALSE(found.empty());
    // 12 is the length of the backslash and the file name together, so a longer name that only
    // ends in notepad.exe would fail.
    EXPECT_EQ("\\notepad.exe", found.substr(found.size() - 12));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    // Only the start of the path is compared, ignoring case: the program may lie in the Windows
    // folder or in a folder below it.
    EXPECT_EQ(0, _strnicmp(found.c_str(), windows, strlen(windows)));
    EXPECT_EQ("", FindProgramOnSystem("no-such-program.exe"));
}

}  // namespace
