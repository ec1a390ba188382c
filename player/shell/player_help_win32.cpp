/*
 * Opens help files through HTML Help or WinHelp, depending on the file's extension. The HTML Help
 * library is loaded on first use and its entry point kept until FreeHtmlHelp, after which another
 * request loads it again.
 */
#include <windows.h>

#include <cctype>
#include <string>

#include "main_frame.h"
#include "objects/desktop/main_window_win32.h"
#include "player_state.h"

namespace {

using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

HMODULE g_html_help_library = nullptr;
HtmlHelpProc g_html_help = nullptr;

// HtmlHelpA of HHCTRL.OCX, loaded on first use; null when either is missing.
HtmlHelpProc LoadHtmlHelpEntry()
{
    if (g_html_help) return g_html_help;
    if (!g_html_help_library) g_html_help_library = LoadLibraryA("HHCTRL.OCX");
    if (g_html_help_library)
        g_html_help = reinterpret_cast<HtmlHelpProc>(
            reinterpret_cast<void*>(GetProcAddress(g_html_help_library, "HtmlHelpA")));
    return g_html_help;
}

}  // namespace

// The entry point is cleared with the library, since it would otherwise point into unloaded code.
void FreeHtmlHelp()
{
    if (g_html_help_library) FreeLibrary(g_html_help_library);
    g_html_help_library = nullptr;
    g_html_help = nullptr;
}

void OpenHtmlHelp(HWND owner, const std::string& path)
{
    if (HtmlHelpProc html_help = LoadHtmlHelpEntry()) html_help(owner, path.c_str(), 0, 0);
}

// Does nothing unless bit 0x1000 is set. A path ending in "CHM" is lowered to "chm" and goes to
// HTML Help; if that cannot be loaded, nothing opens and WinHelp is not tried.
void PlayerWinHelp()
{
    if (!(ProjectSettingsRecord().soundHelpFlags & 0x1000)) return;
    const std::string& path = AppHelpFilePath();
    std::string extension = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    HWND main = GetMainHwnd();
    if (extension == "chm") {
        if (HtmlHelpProc html_help = LoadHtmlHelpEntry()) html_help(main, path.c_str(), 0, 0);
        return;
    }
    WinHelpA(main, path.c_str(), HELP_CONTENTS, 0);
}
