// The dialogs against the system: each test runs a script on this thread
// while a driver thread waits for the dialog, checks it and answers it.
// Dialogs left open are cancelled; one that never closes ends the process.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "engine/vm/error.h"
#include "engine/vm/vm.h"
#include "objects/desktop/dialogs/font_object_native.h"
#include "objects/desktop/main_window_win32.h"
#include "player/classes/class_registration.h"
#include "player/win32_resources.h"

namespace {

// Shared limit of two waits: for the dialog to appear, and afterwards for the script's call to
// return.
constexpr DWORD kDialogWait = 20000;  // ms a driver waits for a dialog

// ---- the script side -----------------------------------------------------------------

class DialogScript : public ScriptRunner {
public:
    // Runs scripts with the player's own class registrars, so that Dialogs and FontObject exist in
    // them.
    DialogScript() : ScriptRunner(player_class_registrars()) {}
};

// A script string literal of a path.
std::string script_literal(const std::string& text)
{
    // Backslashes and quotes get a backslash in front, so C:\a.txt becomes "C:\\a.txt" in the
    // script source and reads back unchanged.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// ---- the driver side ------------------------------------------------------------------

struct OwnedSearch {
    // The window the dialog must belong to; found stays null until the enumeration meets a match.
    HWND owner;
    HWND found;
};

// EnumWindows callback. It matches on three things: the system's dialog class #32770, visibility,
// and the owner. The owner check keeps dialogs of other programs and other windows out.
BOOL CALLBACK find_owned_dialog(HWND window, LPARAM data)
{
    OwnedSearch* search = reinterpret_cast<OwnedSearch*>(data);
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner) {
        search->found = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

// The visible dialog owned by the window, waiting for it to appear.
HWND wait_for_dialog(HWND owner, DWORD timeout = kDialogWait)
{
    // Only the sleeps are counted, not the time spent searching, so the limit is approximate:
    // 20000 ms means 400 tries of 50 ms.
    for (DWORD waited = 0; waited < timeout; waited += 50) {
        OwnedSearch search = {owner, nullptr};
        EnumWindows(find_owned_dialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(300);  // let the dialog finish its start-up messages
            return search.found;
        }
        Sleep(50);
    }
    return nullptr;
}

// Text beyond 511 characters is cut off; a window without text gives an empty string.
std::string window_text(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void press(HWND dialog, int id)
{
    // Posted, not sent: the handler of a button may open a further modal prompt, and a sent
    // message would hold the driver until that prompt is answered, which is the driver's own job.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Types a name into a file dialog's name box and presses OK.
void choose_file_name(HWND dialog, const std::string& name)
{
    const int kNameCombo = 0x47C, kNameEdit = 0x480;  // cmb13, edt1
    // Which of the two controls holds the name depends on the dialog's style, so the combo box is
    // looked for first and the edit box is the fallback.
    int box = GetDlgItem(dialog, kNameCombo) ? kNameCombo : kNameEdit;
    // Sent, so the text is in place before the posted OK is handled and the name buffer need not
    // outlive the call.
    SendMessageA(dialog, CDM_SETCONTROLTEXT, box, reinterpret_cast<LPARAM>(name.c_str()));
    press(dialog, IDOK);
}

std::string dialog_folder(HWND dialog)
{
    // Stays an empty string when the dialog does not answer the message.
    char folder[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return folder;
}

BOOL CALLBACK collect_text(HWND window, LPARAM texts)
{
    // The vector belongs to has_child_text, which stays in EnumChildWindows until the last
    // callback is back. TRUE keeps the enumeration going through nested children too.
    reinterpret_cast<std::vector<std::string>*>(texts)->push_back(window_text(window));
    return TRUE;
}

// Compares whole window texts: "hello" is not found in a label reading "hello world".
bool has_child_text(HWND dialog, const std::string& text)
{
    std::vector<std::string> texts;
    EnumChildWindows(dialog, collect_text, reinterpret_cast<LPARAM>(&texts));
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

// Searches by process instead of owner, so it also reaches prompts that are owned by another
// dialog.
struct ProcessSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK find_process_dialog(HWND window, LPARAM data)
{
    ProcessSearch* search = reinterpret_cast<ProcessSearch*>(data);
    char name[16] = "";
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetClassNameA(window, name, sizeof name);
    // Without the process check the clean-up would cancel dialogs of other programs on the same
    // desktop.
    if (process == search->process && strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Cancels whatever dialog of this process is still open until the script's
// call has returned; false when it never did.
bool cancel_until_done(const std::atomic<bool>& done)
{
    // Up to 80 rounds of 250 ms, each cancelling at most one dialog. The search is repeated
    // because closing a nested prompt leaves the dialog beneath it to be cancelled next.
    for (DWORD waited = 0; waited < kDialogWait; waited += 250) {
        if (done) return true;
        ProcessSearch search = {GetCurrentProcessId(), nullptr};
        EnumWindows(find_process_dialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) press(search.found, IDCANCEL);
        Sleep(250);
    }
    // Read once more, since the call may have returned during the last sleep.
    return done;
}

// ---- fixture --------------------------------------------------------------------------

LRESULT CALLBACK main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Gives each test a visible main window, a temporary folder with two empty files, and an
// interpreter of its own. The tests go through run_with, which pairs the script on this thread
// with a driver thread.
class DialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // ExtendedFileTest inherits this hook. When it runs a second time the class name is
        // already registered, the call fails, and the first registration goes on serving both
        // suites.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = main_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QvDialogsTestMain";
        RegisterClassA(&wc);
    }

    void SetUp() override
    {
        // At 100,80 with a size of 700 by 520 the centre lies at 450,340, the point the centring
        // test measures against.
        main_ = CreateWindowA("QvDialogsTestMain", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 700, 520,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(main_);
        // Must come before any script runs: wait_for_dialog looks for dialogs owned by this very
        // window.
        SetMainHwnd(main_);
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        char long_base[MAX_PATH];
        // The temporary path may come in its short 8.3 form. The tests compare folder_ as text
        // with what the dialogs answer, so it is turned into the long form; on failure the path
        // stays as it was.
        if (GetLongPathNameA(base, long_base, MAX_PATH)) strcpy(base, long_base);
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = std::string(base) + "qv-dialogs-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        for (const char* name : {"a.txt", "b.txt"}) {
            // CREATE_ALWAYS empties a file left over from an earlier run. The handle is closed at
            // once, because an open one without sharing would block the later delete.
            HANDLE file = CreateFileA((folder_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                      nullptr);
            CloseHandle(file);
        }
    }

    void TearDown() override
    {
        // The files go first, as RemoveDirectoryA removes only an empty folder. Deleting out.txt
        // fails harmlessly in tests that never made it.
        for (const char* name : {"a.txt", "b.txt", "out.txt"}) DeleteFileA((folder_ + "\\" + name).c_str());
        RemoveDirectoryA(folder_.c_str());
        // Cleared before the window is destroyed, so that no stale handle stays behind as the main
        // window.
        SetMainHwnd(nullptr);
        DestroyWindow(main_);
    }

    // Runs the script while the driver answers its dialog.
    std::string run_with(const std::string& source, const std::function<void(HWND)>& drive)
    {
        // The driver gets its own copies of the owner and the callback. It holds done by
        // reference, which works because the thread is joined before run_with returns.
        HWND owner = main_;
        std::atomic<bool> done(false);
        std::thread driver([owner, drive, &done] {
            HWND dialog = wait_for_dialog(owner);
            if (dialog) drive(dialog);
            else ADD_FAILURE() << "no dialog appeared";
            // This thread sits inside the modal call and cannot be unwound from outside, so ending
            // the process is the only way out of a dialog that will not close.
            if (!cancel_until_done(done)) {
                fprintf(stderr, "dialogs test: a dialog stays open\n");
                ExitProcess(3);
            }
        });
        // Blocks here for as long as the dialog is open; the dialog's own message loop handles
        // what the driver sends and posts.
        std::string result = script_.run(source);
        // Must be set before the join: otherwise the driver would wait out its limit and end the
        // process. The join also makes what the callback stored readable by the test.
        done = true;
        driver.join();
        return result;
    }

    HWND main_ = nullptr;
    std::string folder_;
    DialogScript script_;
};

// ---- message box ----------------------------------------------------------------------

TEST_F(DialogsTest, MessageBoxCaptionsAndAnswers)
{
    // The answers are the system's button ids as text: 1 for IDOK, 7 for IDNO. The first row
    // leaves the caption out and expects the default one; the second shows a number turned into
    // text.
    const struct {
        const char* source;
        const char* caption;
        const char* text;
        int button;
        const char* answer;
    } cases[] = {
        {"Dialogs.msgBox(\"hello\")", "Tarvek", "hello", IDOK, "1"},
        {"Dialogs.msgBox(\"x\", 42)", "42", "x", IDOK, "1"},
        {"Dialogs.msgBox(\"Go on?\", \"Ask\", 4)", "Ask", "Go on?", IDNO, "7"},  // MB_YESNO
        {"Dialogs.msgBox(\"t\", \"c\", \"4\")", "c", "t", IDOK, "1"},          // a text type means MB_OK
    };
    for (const auto& c : cases) {
        std::string caption, answer;
        bool text_shown = false;
        // Caption and text are read before the button is pressed, since the dialog may be gone
        // right after.
        answer = run_with(c.source, [&](HWND dialog) {
            caption = window_text(dialog);
            text_shown = has_child_text(dialog, c.text);
            press(dialog, c.button);
        });
        EXPECT_EQ(answer, c.answer) << c.source;
        EXPECT_EQ(caption, c.caption) << c.source;
        EXPECT_TRUE(text_shown) << c.source;
    }
}

// ---- plain file dialogs ------------------------------------------------------------------

TEST_F(DialogsTest, FileOpenMultiSelectAnswersFolderThenNames)
{
    std::string started;
    std::string result = run_with(
        "var r = Dialogs.fileOpen(\"Text|*.txt|All|*.*\", \"txt\", " + script_literal(folder_ + "\\a.txt") +
            ", true); r.length + \"|\" + r.join(\"|\")",
        [&](HWND dialog) {
            choose_file_name(dialog, folder_);  // into the folder
            // OK on a folder name moves the dialog there instead of closing it. The press is only
            // posted, so the move needs time before the folder is read.
            Sleep(500);
            started = dialog_folder(dialog);
            // Several names are typed each in its own quotes; without them the text would be taken
            // as one name.
            choose_file_name(dialog, "\"a.txt\" \"b.txt\"");
        });
    EXPECT_EQ(started, folder_);
    // The array holds the folder without a closing backslash, then the two bare names, hence a
    // length of 3.
    EXPECT_EQ(result, "3|" + folder_ + "|a.txt|b.txt");
}

TEST_F(DialogsTest, FileOpenSingleAndCancel)
{
    // Nothing is typed: OK alone has to return the file that the script gave as the initial name.
    // Cancelling gives false, not an empty string.
    std::string result = run_with("Dialogs.fileOpen(\"Text|*.txt\", \"txt\", " + script_literal(folder_ + "\\b.txt") + ")",
                                  [&](HWND dialog) { press(dialog, IDOK); });
    EXPECT_EQ(result, folder_ + "\\b.txt");
    result = run_with("Dialogs.fileOpen()", [&](HWND dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(result, "false");
}

TEST_F(DialogsTest, FileSaveAddsExtensionAndCentresOverMain)
{
    // Starts far outside the tolerance of 16, so the check fails if the driver never measured
    // anything.
    long centre_dx = 1000, centre_dy = 1000;
    std::string result = run_with("Dialogs.fileSave(\"Text|*.txt\", \"txt\", " + script_literal(folder_ + "\\out") + ", 0)",
                                  [&](HWND dialog) {
                                      RECT main_rect, client;
                                      GetWindowRect(main_, &main_rect);
                                      GetClientRect(dialog, &client);
                                      POINT origin = {0, 0};
                                      ClientToScreen(dialog, &origin);
                                      // Centre of the client area minus centre of the main window.
                                      // A client area 600 wide starting at x 150 gives 150 + 300 -
                                      // 450 = 0.
                                      centre_dx = origin.x + client.right / 2 - (main_rect.left + main_rect.right) / 2;
                                      centre_dy = origin.y + client.bottom / 2 - (main_rect.top + main_rect.bottom) / 2;
                                      press(dialog, IDOK);
                                  });
    // The script passed a name without an extension; ".txt" comes from the default extension in
    // the second argument.
    EXPECT_EQ(result, folder_ + "\\out.txt");
    // Centred when it starts; the dialog may still grow by a few rows after.
    EXPECT_LE(labs(centre_dx), 16);
    EXPECT_LE(labs(centre_dy), 16);
}

// a.txt already exists from SetUp, so saving onto it with the last argument 2 must bring up the
// prompt.
TEST_F(DialogsTest, FileSaveOverwritePromptFromScriptFlags)
{
    bool prompted = false;
    std::string result = run_with("Dialogs.fileSave(\"\", \"txt\", " + script_literal(folder_ + "\\a.txt") + ", 2)",
                                  [&](HWND dialog) {
                                      press(dialog, IDOK);
                                      // The prompt is owned by the file dialog, not by the main
                                      // window, so the dialog is passed as the owner here.
                                      HWND prompt = wait_for_dialog(dialog, 5000);
                                      prompted = prompt != nullptr;
                                      if (prompt) press(prompt, IDYES);
                                  });
    EXPECT_TRUE(prompted);
    EXPECT_EQ(result, folder_ + "\\a.txt");
}

// ---- extended file dialogs -------------------------------------------------------------

class ExtendedFileTest : public DialogsTest {
protected:
    void SetUp() override
    {
        // Comes first because second_ is made inside folder_, which the base creates.
        DialogsTest::SetUp();
        key_ = "QvDialogsTest" + std::to_string(GetCurrentProcessId());
        // The profile name carries the process id and is removed in TearDown, so each test starts
        // without a stored folder.
        SetApplicationProfile(key_, "Profile");
        second_ = folder_ + "\\second";
        CreateDirectoryA(second_.c_str(), nullptr);
        HANDLE file = CreateFileA((second_ + "\\c.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    void TearDown() override
    {
        // Innermost key first: RegDeleteKeyA refuses a key that still has subkeys.
        RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + key_ + "\\Profile\\Settings").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + key_ + "\\Profile").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + key_).c_str());
        // The subfolder has to be gone before the base removes folder_, which must be empty by
        // then.
        DeleteFileA((second_ + "\\c.txt").c_str());
        RemoveDirectoryA(second_.c_str());
        DialogsTest::TearDown();
    }
    std::string last_folder()
    {
        std::string text;
        // "(none)" tells a value that was never stored from one stored as an empty string.
        return ApplicationProfile()->ReadString("Settings", "FDN_LastDir", text) ? text : "(none)";
    }

    std::string key_, second_;
};

TEST_F(ExtendedFileTest, RemembersTheChosenFolder)
{
    // No stored folder yet: the default folder is the start.
    std::string started;
    std::string result = run_with("Dialogs.fileOpen2(\"Text|*.txt\", " + script_literal(folder_) + ", true, \"txt\", \"list\")",
                                  [&](HWND dialog) {
                                      started = dialog_folder(dialog);
                                      choose_file_name(dialog, "a.txt");
                                  });
    EXPECT_EQ(started, folder_);
    EXPECT_EQ(result, folder_ + "\\a.txt");
    // The stored folder ends in a backslash, while dialog_folder reports the same folder without
    // one.
    EXPECT_EQ(last_folder(), folder_ + "\\");

    // Remember false: no initial folder, but the choice is still stored.
    result = run_with("Dialogs.fileSave2(\"Text|*.txt\", \"C:\\\\\", false, \"txt\")",
                      [&](HWND dialog) { choose_file_name(dialog, second_ + "\\d.txt"); });
    EXPECT_EQ(result, second_ + "\\d.txt");
    EXPECT_EQ(last_folder(), second_ + "\\");

    // Remember true with a stored folder: the stored one wins.
    ApplicationProfile()->WriteString("Settings", "FDN_LastDir", second_ + "\\");
    result = run_with("Dialogs.fileOpen2(\"\", \"C:\\\\\", true)", [&](HWND dialog) {
        started = dialog_folder(dialog);
        // Cancelling must leave the stored folder as it is, which the last check confirms.
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(started, second_);
    EXPECT_EQ(result, "false");
    EXPECT_EQ(last_folder(), second_ + "\\");
}

// The file list's style, from the list control inside the shell view.
LONG file_list_view(HWND dialog)
{
    // Either lookup may fail; the result is then -1, which equals none of the styles the test
    // expects.
    HWND view = GetDlgItem(dialog, 1121);
    HWND list = view ? FindWindowExA(view, nullptr, "SysListView32", nullptr) : nullptr;
    return list ? GetWindowLongA(list, GWL_STYLE) & 3 : -1;  // LVS_TYPEMASK
}

TEST_F(ExtendedFileTest, OpensInTheNamedView)
{
    // The names come in upper, lower and mixed case, and each must select its view all the same.
    const struct {
        const char* view;
        LONG style;
    } cases[] = {{"DETAIL", 1 /* LVS_REPORT */}, {"list", 3 /* LVS_LIST */}, {"Icons", 0 /* LVS_ICON */}};
    for (const auto& c : cases) {
        // -2 means the driver never looked, as opposed to -1 for a list that was not found.
        LONG style = -2;
        std::string result = run_with(
            "Dialogs.fileOpen2(\"All|*.*\", " + script_literal(folder_) + ", false, \"\", \"" + c.view + "\")",
            [&](HWND dialog) {
                style = file_list_view(dialog);
                press(dialog, IDCANCEL);
            });
        EXPECT_EQ(style, c.style) << c.view;
        EXPECT_EQ(result, "false");
    }
}

TEST_F(ExtendedFileTest, FewerThanThreeArgumentsOpenNothing)
{
    // Runs without a driver thread because no dialog may open; if one did, the run would block on
    // it.
    DialogScript script;
    EXPECT_EQ(script.run("Dialogs.fileOpen2(\"a\", \"b\")"), "false");
    EXPECT_EQ(script.run("Dialogs.fileSave2()"), "false");
    EXPECT_EQ(script.run("Dialogs + \"\""), "[object Dialogs]");
}

// ---- colour, font and folder --------------------------------------------------------------

TEST_F(DialogsTest, ChooseColorStartsOnTheGivenColour)
{
    std::string red, green, blue;
    // Script colours carry red in the highest of three bytes, so 0xFF0000 must show as 255,0,0. OK
    // without a change returns the same number, 16711680.
    std::string result = run_with("Dialogs.chooseColor(0xFF0000)", [&](HWND dialog) {
        red = window_text(GetDlgItem(dialog, 706));
        green = window_text(GetDlgItem(dialog, 707));
        blue = window_text(GetDlgItem(dialog, 708));
        press(dialog, IDOK);
    });
    EXPECT_EQ(red + "," + green + "," + blue, "255,0,0");
    EXPECT_EQ(result, "16711680");
    result = run_with("Dialogs.chooseColor()", [&](HWND dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(result, "false");
}

TEST_F(DialogsTest, ChooseFontKeepsTheGivenFont)
{
    // Takes the first name the system lists, so the dialog is given an installed font. The answer
    // is a FontObject whose properties are compared one by one; a cancelled font dialog gives
    // null, not false.
    std::string result = run_with(
        "var f = new FontObject(); f.name = FontObject.getFonts(0)[0]; f.size = 12; f.bold = true; "
        "f.color = 0xFF0000; var g = Dialogs.chooseFont(f); "
        "[g, g.name == f.name, g.size, g.bold, g.italic, g.color].join(\",\")",
        [&](HWND dialog) { press(dialog, IDOK); });
    EXPECT_EQ(result, "[object FontObject],true,12,true,false,16711680");
    result = run_with("Dialogs.chooseFont()", [&](HWND dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(result, "null");
}

TEST_F(DialogsTest, BrowseSelectsTheInitialFolder)
{
    // OK without touching the tree must return the folder passed in, so it has to be selected when
    // the dialog opens.
    std::string result =
        run_with("Dialogs.browse(\"Pick a folder\", " + script_literal(folder_) + ")", [&](HWND dialog) { press(dialog, IDOK); });
    EXPECT_EQ(result, folder_);
    result = run_with("Dialogs.browse()", [&](HWND dialog) { press(dialog, IDCANCEL); });
    EXPECT_EQ(result, "false");
}

// ---- fonts without a dialog --------------------------------------------------------------

TEST(FontObjectNative, FontListAndLogFont)
{
    DialogScript script;
    EXPECT_EQ(script.run("var n = FontObject.getFonts(); n != null && n.length > 0"), "true");
    // An unknown family gives null, not an empty array.
    EXPECT_EQ(script.run("FontObject.getFonts(1, \"No Such Font Family\")"), "null");
    EXPECT_EQ(script.run("var f = new FontObject(); f.getFonts(0).length > 0"), "true");

    // The closing "f" makes the object the script's result, which the native call below takes from
    // vm->result.
    EXPECT_EQ(script.run("f = new FontObject(); f.name = \"Tahoma\"; f.size = 12; f.italic = true; "
                         "f.color = 0x123456; f"),
              "[object FontObject]");
    HDC screen = GetDC(nullptr);
    LOGFONTA font;
    // Filled with a non-zero pattern, so a field the function fails to set shows up as garbage
    // instead of passing for zero.
    memset(&font, 0x55, sizeof font);
    COLORREF colour = FontObjectToLogFont(script.vm, screen, script.vm->result, &font);
    // COLORREF keeps red in the lowest byte, so the script's 0x123456 comes out with its bytes
    // reversed.
    EXPECT_EQ(colour, 0x563412u);
    // Negative means character height instead of cell height. At 96 dots per inch, 12 points make
    // 12 * 96 / 72 = 16, so -16.
    EXPECT_EQ(font.lfHeight, -MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72));
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWeight, 0);
    // Values that are no font instance give CLR_INVALID: first a plain integer, then the class
    // object itself.
    EXPECT_EQ(FontObjectToLogFont(script.vm, screen, value_int(3), &font), CLR_INVALID);
    script.run("FontObject");
    EXPECT_EQ(FontObjectToLogFont(script.vm, screen, script.vm->result, &font), CLR_INVALID);
    ReleaseDC(nullptr, screen);
}

}  // namespace
