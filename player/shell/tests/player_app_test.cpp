// quorvan.exe end to end under Wine: a project packed by the project writer
// starts, plays its start movie in the stand-in control at the settings'
// place, runs the script resources the movie names (at once and at idle
// time), closes cleanly and removes its work folder; the install switch
// runs its script without a window; the system menu's options sheet and
// About box open in it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "file_system.h"
#include "packed_player_process.h"
#include "solid_pictures.h"
#include "swf_writer.h"
#include "test_support.h"
#include "work_folder.h"

namespace {

struct FoundWindow {
    DWORD process;
    HWND window;
};

BOOL CALLBACK MatchPlayerWindow(HWND window, LPARAM data)
{
    auto* f = reinterpret_cast<FoundWindow*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == f->process && lstrcmpW(name, L"QvPlayerFrame") == 0) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

// The settings the options sheet stores: forgotten so the next run of the
// same project starts from its own settings again.
void ForgetStoredOptions()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quorvan Tests\\Player\\Settings", 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "Options");
    RegCloseKey(key);
}

HWND FindPlayerWindow(DWORD process)
{
    FoundWindow found = {process, nullptr};
    EnumWindows(MatchPlayerWindow, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

struct FoundDialog {
    DWORD process;
    const wchar_t* title;
    HWND window;
};

BOOL CALLBACK MatchPlayerDialog(HWND window, LPARAM data)
{
    auto* f = reinterpret_cast<FoundDialog*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[16] = {}, title[64] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, title, 64);
    if (owner == f->process && lstrcmpW(name, L"#32770") == 0 && lstrcmpW(title, f->title) == 0 &&
        IsWindowVisible(window)) {
        f->window = window;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of the player with that title, or null.
HWND FindPlayerDialog(DWORD process, const wchar_t* title)
{
    FoundDialog found = {process, title, nullptr};
    EnumWindows(MatchPlayerDialog, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

class PackedPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_.path();
        std::string project = root_ + "project\\";
        for (const char* sub : {"", "scripts", "files", "files\\movies", "tmp"}) MakeDirectory(project + sub);
        MakeDirectory(root_ + "tmp");
        WriteFileBytes(project + "project.txt",
                       Bytes("identity = Quorvan Tests/Player\n"
                            "startMovie = movies\\start.swf\n"
                            "caption = Player test\n"
                            "borderStyle = 0x100\n"
                            "borderIcons = 0x111\n"
                            "windowSize = 3\nwidth = 420\nheight = 330\n"
                            "pos = 9\nx = 40\ny = 50\n"
                            "behaviourFlags = 1\n"));
        // The control file beside the program, as a script names it.
        WriteFileBytes(project + "about.bmp", SolidBmp(40, 20, RGB(0x30, 0x70, 0x30)));
        WriteFileBytes(project + "scripts\\_GetFlashPlayer.zss", Bytes("\"flashctl.ocx\";\n"));
        auto marker = [](const char* name) {
            return Bytes(std::string("var f = new FileStream(\"") + name + "\", \"w\");\nf.put(0x41);\nf.close();\n");
        };
        WriteFileBytes(project + "scripts\\Hello.zss", marker("ran_hello.txt"));
        WriteFileBytes(project + "scripts\\Later.zss", marker("ran_later.txt"));
        WriteFileBytes(project + "scripts\\AfterInstall.zss", marker("ran_install.txt"));

        swf::Writer movie;
        movie.set_background(0x2080C0);
        movie.get_url("FSCommand:Zelph_Run", "Hello");
        movie.show_frame();
        movie.get_url("FSCommand:Zelph_AsynRun", "Later");
        movie.show_frame();
        movie.show_frame();
        WriteFileBytes(project + "files\\movies\\start.swf", movie.finish());

        ASSERT_NO_FATAL_FAILURE(PackPlayer(project, root_));
    }
    void TearDown() override
    {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        ForgetStoredOptions();
    }

    // Starts the player in the scratch folder with its own TMP.
    bool Start(const std::string& arguments) { return StartPackedPlayer(root_, arguments, &process_); }
    DWORD WaitForExit(DWORD timeout_ms)
    {
        if (WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0) return 0xFFFFFFFF;
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(process_.hProcess, &code);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
        return code;
    }
    bool Exists(const std::string& name) { return FileExists(root_ + name); }
    bool WorkFolderLeft()
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((root_ + "tmp\\{*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
    }

    ScratchFolder scratch_;
    std::string root_;
    PROCESS_INFORMATION process_ = {};
};

TEST_F(PackedPlayer, PlaysTheStartMovieAndRunsTheScriptsItNames)
{
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(WaitUntil([&] { return Exists("ran_hello.txt"); }, 30000)) << "Zelph_Run did not run Hello";
    ASSERT_TRUE(WaitUntil([&] { return Exists("ran_later.txt"); }, 10000)) << "the queued run did not run";

    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindPlayerWindow(process_.dwProcessId)) != nullptr; }, 10000));
    EXPECT_TRUE(IsWindowVisible(window));
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ("Player test", caption);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(40, r.left);
    EXPECT_EQ(50, r.top);
    EXPECT_EQ(420, r.right - r.left);
    EXPECT_EQ(330, r.bottom - r.top);
    EXPECT_TRUE(WorkFolderLeft());  // the work folder exists while it runs

    // The movie's background on the display inside the client area (Wine
    // may be slow to paint under load: look again until it shows).
    SetForegroundWindow(window);
    EXPECT_TRUE(ClientAreaShows(window, RGB(0x20, 0x80, 0xC0)));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, WaitForExit(15000));
    EXPECT_FALSE(WorkFolderLeft());  // deleted at exit
}

TEST_F(PackedPlayer, TheSystemMenuOpensTheOptionsAndTheAboutBox)
{
    ASSERT_TRUE(Start(""));
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindPlayerWindow(process_.dwProcessId)) != nullptr; }, 30000));

    // "Config...": the sheet shows the settings; a new caption taken with OK
    // is applied to the window at once.
    PostMessageW(window, WM_SYSCOMMAND, 32777, 0);
    HWND sheet = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (sheet = FindPlayerDialog(process_.dwProcessId, L"Options")) != nullptr; }, 15000));
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(nullptr, page);
    char caption[64] = {};
    SendDlgItemMessageA(page, 1055, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption));
    EXPECT_STREQ("Player test", caption);
    SendDlgItemMessageA(page, 1055, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Options applied"));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            char now[64] = {};
            GetWindowTextA(window, now, sizeof now);
            return std::string(now) == "Options applied";
        },
        15000));

    // "About...": the project's About box, closed with its OK button.
    PostMessageW(window, WM_SYSCOMMAND, 32780, 0);
    HWND about = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (about = FindPlayerDialog(process_.dwProcessId, L"About")) != nullptr; }, 15000));
    char version[64] = {};
    SendDlgItemMessageA(about, 6004, WM_GETTEXT, sizeof version, reinterpret_cast<LPARAM>(version));
    EXPECT_EQ(0, std::string(version).compare(0, 8, "Version "));
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 15000));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, WaitForExit(15000));
    ForgetStoredOptions();
}

TEST_F(PackedPlayer, TheInstallSwitchRunsItsScriptWithoutAWindow)
{
    ASSERT_TRUE(Start(" /aFTERinSTALL"));
    EXPECT_EQ(0u, WaitForExit(30000));
    EXPECT_TRUE(Exists("ran_install.txt"));
    EXPECT_FALSE(Exists("ran_hello.txt"));
    EXPECT_FALSE(WorkFolderLeft());
}

}  // namespace
