// The application-level globals in a real main frame under Wine: the main
// window's value, script resources run by name, the profile in the
// registry, the window shape setting, and the message pump when the main
// window is closed during a script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "objects/desktop/appglobals/console_capture.h"
#include "main_frame.h"
#include "player/shell/tests/main_frame_fixture.h"
#include "player/win32_resources.h"
#include "player_state.h"
#include "window.h"

namespace {

class AppGlobalsInFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0;
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
        ShowFrameAt(HWND_TOPMOST, 100, 100, 400, 300);
        ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(L"appglobals.swf", flashctl_test::StandardMovie()));
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        CMainFrame::SetClosePending(false);
    }

    // Runs a script resource as the movie's Zelph_Run does and answers the
    // global `answer` as ScriptValueText.
    std::string Run(const std::string& source)
    {
        std::string name = "probe" + std::to_string(++runs_);
        resources_.AddScript(name, source.c_str());
        frame_->OnFsCommand("Zelph_Run", name.c_str());
        ScriptInterp* interp = frame_->scripts().EnsureInterp();
        return ScriptValueText(vm_global(interp->vm, "answer"));
    }

    int runs_ = 0;
};

TEST_F(AppGlobalsInFrame, MainWindowIsOneWindowValue)
{
    std::string handle = std::to_string(reinterpret_cast<uintptr_t>(frame_->hwnd()));
    EXPECT_EQ("true " + handle + " [object Window]",
              Run("var w = getMainWnd(); answer = (w == getMainWnd()) + ' ' + w.handle + ' ' + w;"));
}

TEST_F(AppGlobalsInFrame, InvokeRunsAnotherScriptResource)
{
    resources_.AddScript("Other", "ran = ran + 1;");
    EXPECT_EQ("2 undefined", Run("var ran = 0; invoke('Other'); var r = invoke('Other'); invoke('Missing');"
                                 " answer = ran + ' ' + r;"));
}

TEST_F(AppGlobalsInFrame, ProfileKeepsStringsUnderTheApplicationsKey)
{
    SetApplicationProfile("QvTests", "AppGlobals");
    EXPECT_EQ("undefined string 12",
              Run("var before = readProfile('Game', 'Level'); writeProfile('Game', 'Level', 12);"
                  "var v = readProfile('Game', 'Level'); answer = before + ' ' + typeof(v) + ' ' + v;"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\QvTests\\AppGlobals\\Game", 0, KEY_READ, &key));
    char text[16] = {};
    DWORD type = 0, size = sizeof text - 1;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Level", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    RegCloseKey(key);
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_STREQ("12", text);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTests\\AppGlobals\\Game");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTests\\AppGlobals");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTests");
}

TEST_F(AppGlobalsInFrame, WindowlessSetsTheShapeSetting)
{
    Run("setWindowless('round.msk'); answer = '';");
    EXPECT_EQ(2u, ProjectSettingsRecord().windowShape);
    Run("setWindowless(); answer = '';");
    EXPECT_EQ(0u, ProjectSettingsRecord().windowShape);
}

// Closing the main window while a script runs is deferred: the script's
// pump answers false, and the frame closes once the script has returned.
TEST_F(AppGlobalsInFrame, PumpAnswersFalseWhenTheMainWindowWantsToClose)
{
    HWND main = frame_->hwnd();
    EXPECT_EQ("true false", Run("var idle = processMsg(); getMainWnd().close(); var closing = processMsg();"
                                " answer = idle + ' ' + closing;"));
    EXPECT_TRUE(IsWindow(main));
    EXPECT_FALSE(CMainFrame::IsClosePending());  // the pump took the flag
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 20000));
}

TEST_F(AppGlobalsInFrame, ConsoleCaptureCopiesWhatTheCommandWrote)
{
    ScriptVM* vm = frame_->scripts().EnsureInterp()->vm;
    char* text = RunConsoleCapture(vm, "cmd.exe /c echo captured");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(0, std::string(text).find("captured")) << text;
    vm_free(text);
    text = RunConsoleCapture(vm, "no-such-program-here.exe");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    vm_free(text);
}

}  // namespace
