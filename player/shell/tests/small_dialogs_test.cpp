// The small dialogs shown and answered by a helper thread, windows slid and
// animated, the printers and the system's screen-saver settings (changed
// and restored) under Wine.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dialog_answerer.h"
#include "objects/desktop/sysinfo/screen_saver.h"
#include "small_dialogs.h"

namespace {

// Reads a control's text from the answering thread. WM_GETTEXT is handled by the dialog's own
// thread, so this works only while DoModal is pumping there. At most 255 characters come back, and
// a missing control leaves the text empty.
std::wstring item_text(HWND dialog, int id)
{
    wchar_t text[256] = L"";
    SendDlgItemMessageW(dialog, id, WM_GETTEXT, 256, (LPARAM)text);
    return text;
}

TEST(SmallDialogs, OpenDialogTakesTheTypedLocation)
{
    COpenDlg dialog(nullptr);
    dialog.location = L"start.swf";
    std::wstring shown, browse, prompt;
    INT_PTR answer;
    {
        // The answerer has to exist before DoModal, which blocks this thread until the dialog
        // ends. The inner block destroys it again before the captured strings are compared.
        DialogAnswerer answerer(L"Open", [&](HWND window) {
            shown = item_text(window, 1005);
            browse = item_text(window, 1008);
            SendDlgItemMessageW(window, 1005, WM_SETTEXT, 0, (LPARAM)L"C:\\movies\\intro.swf");
            // Posted, not sent, so the helper thread does not wait inside the dialog's own
            // closing. The new text was sent before it and is therefore in place when IDOK
            // arrives.
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        });
        answer = dialog.DoModal();
    }
    EXPECT_EQ(IDOK, answer);
    EXPECT_EQ(L"start.swf", shown);
    EXPECT_EQ(L"&Browse...", browse);
    EXPECT_EQ(L"C:\\movies\\intro.swf", dialog.location);
}

TEST(SmallDialogs, CancelledOpenDialogKeepsTheLocation)
{
    COpenDlg dialog(nullptr);
    dialog.location = L"kept.swf";
    INT_PTR answer;
    {
        DialogAnswerer answerer(L"Open", [](HWND window) {
            // The typed text differs from the starting location, so a dialog that stored its edit
            // field on cancel too would fail the last check.
            SendDlgItemMessageW(window, 1005, WM_SETTEXT, 0, (LPARAM)L"other.swf");
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        });
        answer = dialog.DoModal();
    }
    EXPECT_EQ(IDCANCEL, answer);
    EXPECT_EQ(L"kept.swf", dialog.location);
}

TEST(SmallDialogs, BrowseDialogHasAnEmptyTreeAndChoosesNothing)
{
    const wchar_t* extensions[] = {L"chm", L"hlp", nullptr};
    CBrowseFileDlg dialog(0xFFF0, extensions, nullptr);  // no such string: no label
    wchar_t tree_class[32] = L"";
    // The count starts at -1 so that an answerer that never ran cannot pass for an empty tree.
    // Sending to a null window also returns 0, which is why the class name is checked as well.
    LRESULT items = -1;
    INT_PTR answer;
    {
        DialogAnswerer answerer(L"Browse for file", [&](HWND window) {
            HWND tree = GetDlgItem(window, 1114);
            GetClassNameW(tree, tree_class, 32);
            items = SendMessageW(tree, 0x1100 + 5 /* TVM_GETCOUNT */, 0, 0);
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        });
        answer = dialog.DoModal();
    }
    EXPECT_EQ(IDOK, answer);
    EXPECT_STREQ(L"SysTreeView32", tree_class);
    EXPECT_EQ(0, items);
    EXPECT_TRUE(dialog.chosenPath.empty());
}

TEST(SmallDialogs, SlideAndAnimateWindows)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"slide", WS_POPUP, 10, 10, 40, 30, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(nullptr, window);
    // The popup is created without WS_VISIBLE, so the slide itself must show it. It goes from (10,
    // 10) to (30, 20) and has to end exactly on the target.
    SlideWindow(window, 10, 10, 30, 20, 0);
    RECT place;
    GetWindowRect(window, &place);
    EXPECT_EQ(30, place.left);
    EXPECT_EQ(20, place.top);
    EXPECT_TRUE(IsWindowVisible(window));
    // Here x stays at 30 and only y changes, the case in which the path cannot be stepped along x.
    SlideWindow(window, 30, 20, 30, 5, 0);
    GetWindowRect(window, &place);
    EXPECT_EQ(30, place.left);
    EXPECT_EQ(5, place.top);
    EXPECT_EQ(40, place.right - place.left);  // never resized

    // AnimateWindow fails when asked to show a window that is already visible, so the window is
    // hidden first. Without AW_HIDE the flags ask for showing.
    ShowWindow(window, SW_HIDE);
    EXPECT_NE(0, AnimateWindowDynamic(window, 10, AW_BLEND | AW_ACTIVATE));
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
}

TEST(SmallDialogs, OsVersionCodeOfTheRunningSystem)
{
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure's size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    // The expected code is worked out from what the system reports, so the test holds on whichever
    // version it runs. The second call below must repeat the first one's answer.
    int expected = OsVersionCode((int)version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
    EXPECT_EQ(expected, GetOsVersionCode());
    EXPECT_EQ(expected, GetOsVersionCode());
}

TEST(SmallDialogs, PrinterChoice)
{
    CPrinterList printers = EnumerateInstalledPrinters();
    HGLOBAL mode = nullptr, names = nullptr;
    // An index equal to the count is one past the last printer. The call must fail and leave both
    // handles null, also when the list is empty.
    EXPECT_FALSE(SelectPrinter(printers, &mode, &names, printers.count()));
    EXPECT_EQ(nullptr, mode);
    EXPECT_EQ(nullptr, names);
    if (printers.count() == 0) return;  // Wine without a print system has none
    ASSERT_TRUE(SelectPrinter(printers, &mode, &names, 0));
    ASSERT_NE(nullptr, names);
    // The offsets in DEVNAMES count characters from the start of the block, which are bytes for
    // these narrow strings. The first text begins at 8, just after four 16-bit fields.
    const DEVNAMES* block = (const DEVNAMES*)GlobalLock(names);
    EXPECT_EQ(8, block->wDriverOffset);
    EXPECT_STREQ("winspool", (const char*)block + block->wDriverOffset);
    EXPECT_EQ(printers.GetPrinterName(0), std::string((const char*)block + block->wDeviceOffset));
    GlobalUnlock(names);
    GlobalFree(mode);
    GlobalFree(names);
}

TEST(SmallDialogs, ScreenSaverSettingsRoundTrip)
{
    ScreenSaverSystem& system = *SystemScreenSaver();
    // These are the user's real settings, so all three are read before anything is changed.
    const int timeout = GetScreenSaverTimeout(system);
    const bool active = IsScreenSaverActive(system);
    std::string before;
    const bool had_saver = GetScreenSaverPath(system, &before) == 1;

    EXPECT_TRUE(SetScreenSaverTimeout(system, 123));
    EXPECT_EQ(123, GetScreenSaverTimeout(system));
    SetScreenSaverTimeout(system, timeout);

    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string program = std::string(folder) + "qv screen saver.scr";
    // An empty file is enough, since the saver is only installed here and never run.
    HANDLE file = CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_TRUE(InstallScreenSaver(system, program));
    std::string installed, expected;
    EXPECT_EQ(1, GetScreenSaverPath(system, &installed));
    // The installed path is stored in its short form. That form depends on the volume, so the
    // expected text is asked of the system and not written out.
    ASSERT_TRUE(system.ShortPath(program, &expected));
    EXPECT_EQ(expected, installed);
    EXPECT_TRUE(IsScreenSaverActive(system));
    EXPECT_FALSE(InstallScreenSaver(system, std::string(folder) + "qv no such saver.scr"));

    // Put everything back as it was.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        // If there was no saver before, the value is deleted, because an empty one would not be
        // the same state. The written size includes the terminating zero, as REG_SZ data requires.
        if (had_saver)
            RegSetValueExA(key, "SCRNSAVE.EXE", 0, REG_SZ, (const BYTE*)before.c_str(), (DWORD)before.size() + 1);
        else RegDeleteValueA(key, "SCRNSAVE.EXE");
        RegCloseKey(key);
    }
    SetScreenSaverActive(system, active);
    DeleteFileA(program.c_str());
}

TEST(SmallDialogs, TheScreenSaverWriterSkipsAHungWindow)
{
    // A window whose thread stops pumping: a plain broadcast would wait for it.
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread hung([&] {
        // A window belongs to the thread that creates it, so messages sent to this one wait until
        // that thread handles them. The same thread must also destroy it.
        HWND w = CreateWindowExW(0, L"STATIC", L"hung", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(created);
        // The wait is twice the 10000 ms allowed below. A broadcast that waited for this window
        // would be held for about 20000 ms and fail the check, yet the test would still end.
        WaitForSingleObject(release, 20000);
        DestroyWindow(w);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(created, 5000));
    const DWORD start = GetTickCount();
    SystemScreenSaver()->BroadcastIniChange();
    const DWORD elapsed = GetTickCount() - start;
    // Released before the join, which would otherwise sit out the rest of the 20 seconds.
    SetEvent(release);
    hung.join();
    CloseHandle(created);
    CloseHandle(release);
    EXPECT_LT(elapsed, 10000u);
}

}  // namespace
