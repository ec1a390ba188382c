// The Shell class against the system: what a failed start leaves in the
// message buffer, a started program's main window, and hot-key text with
// the keyboard layout's key names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/hotkey_text.h"
#include "player/classes/class_registration.h"

namespace {

class PlayerScript : public ScriptRunner {
public:
    PlayerScript() : ScriptRunner(player_class_registrars()) {}
};

bool IsNotepad(HWND window)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, "Notepad") == 0;
}

BOOL CALLBACK CloseNotepad(HWND window, LPARAM)
{
    if (IsNotepad(window)) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

BOOL CALLBACK FindNotepad(HWND window, LPARAM found)
{
    if (IsNotepad(window)) *(bool*)found = true;
    return TRUE;
}

bool NotepadOpen()
{
    bool open = false;
    EnumWindows(FindNotepad, (LPARAM)&open);
    return open;
}

// Closes every Notepad window this session shows, waiting up to 60 s.
bool CloseAllNotepads()
{
    DWORD start = GetTickCount();
    while (NotepadOpen() && GetTickCount() - start < 60000) {
        EnumWindows(CloseNotepad, 0);
        Sleep(100);
    }
    return !NotepadOpen();
}

TEST(ShellRun, AFailedStartLeavesTheSystemsTextInTheMessageBuffer)
{
    PlayerScript script;
    EXPECT_EQ("null", script.run("Shell.run('qv_no_such_program_here.exe')"));
    EXPECT_NE("", std::string(script.vm->message));

    PlayerScript too_long;
    EXPECT_EQ("null", too_long.run("Shell.run(new Array(40000).join('x'))"));
    EXPECT_NE("", std::string(too_long.vm->message));

    PlayerScript not_a_string;  // ends at once, leaving the buffer alone
    EXPECT_EQ("null", not_a_string.run("Shell.run(5)"));
    EXPECT_EQ("", std::string(not_a_string.vm->message));
}

TEST(ShellRun, AGuiProgramAnswersItsMainWindow)
{
    // The program gets ten seconds to become idle; a slow machine may need
    // more, so a start without a window is tried again.
    std::string answer;
    for (int attempt = 0; attempt < 3 && answer != "[object Window] true"; ++attempt) {
        PlayerScript script;
        answer = script.run("var w = Shell.run('notepad.exe', 7); String(w) + ' ' + (w != null && w.visible)");
        ASSERT_TRUE(CloseAllNotepads());
    }
    EXPECT_EQ("[object Window] true", answer);
}

// The probe program beside this test.
std::string ProbePath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + "shell_window_probe.exe";
}

BOOL CALLBACK CloseProbe(HWND window, LPARAM)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "QvShellWindowProbe") == 0) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

TEST(ShellRun, TheOptionalArgumentsPlaceAndSizeTheFirstWindow)
{
    // run(command, show, x, y, width, height).
    std::string command = ProbePath();
    for (char& c : command)
        if (c == '\\') c = '/';
    std::string answer;
    for (int attempt = 0; attempt < 3 && answer != "40 50 400 300"; ++attempt) {
        PlayerScript script;
        answer = script.run("var w = Shell.run('\"" + command +
                            "\"', 1, 40, 50, 400, 300); w ? [w.left, w.top, w.width, w.height].join(' ') : 'none'");
        EnumWindows(CloseProbe, 0);
    }
    EXPECT_EQ("40 50 400 300", answer);
}

UINT_PTR g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

TEST(ShellRun, RunAndWaitAnswersSentMessagesButRunsNothingPosted)
{
    // A child that broadcasts waits for this thread's window to answer; the
    // wait must handle that, yet no timer may fire under the waiting script.
    HWND window = CreateWindowA("STATIC", "broadcast target", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    UINT_PTR timer = SetTimer(nullptr, 0, 10, CountTick);
    g_ticks = 0;
    std::string command = ProbePath();
    for (char& c : command)
        if (c == '\\') c = '/';
    PlayerScript script;
    DWORD start = GetTickCount();
    EXPECT_EQ("undefined", script.run("typeof Shell.runAndWait('\"" + command + "\" /broadcast')"));
    EXPECT_GE(GetTickCount() - start, 250u);  // it waited for the child's end
    EXPECT_EQ(0u, g_ticks);
    KillTimer(nullptr, timer);
    DestroyWindow(window);
}

TEST(ShellTexts, OverlongTextsFailWithoutReachingTheSystem)
{
    PlayerScript script;
    EXPECT_EQ("null", script.run("Shell.findExecutable(new Array(65537).join('x'))"));
    EXPECT_EQ("null", script.run("Shell.findExecutable(new Array(300).join('x') + '.txt')"));
    EXPECT_EQ("null", script.run("Shell.getFileVersionInfo(new Array(70001).join('x'))"));
    EXPECT_EQ("false", script.run("Shell.setDesktopWallpaper(new Array(70001).join('x'))"));
    EXPECT_EQ("undefined", script.run("typeof Shell.open(new Array(70001).join('x'), new Array(70001).join('y'))"));
    EXPECT_EQ("undefined", script.run("typeof Shell.addToRecentDocs(new Array(70001).join('x'))"));
}

TEST(HotKeyText, SystemKeyNamesFollowTheModifiers)
{
    EXPECT_EQ("CTRL+SHIFT+F5", FormatHotKeyText(0x0374));
    EXPECT_EQ("ALT+A", FormatHotKeyText(0x0441));
    EXPECT_EQ("None", FormatHotKeyText(0));
    EXPECT_EQ("CTRL", FormatHotKeyText(0x0200));
}

}  // namespace
