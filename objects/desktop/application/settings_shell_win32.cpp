// The settings objects' shell in the player: the main window, its Flash
// control, kiosk mode and the tray icon, through the same window-option
// steps that start-up and the options sheet use. Without a main window the
// steps do nothing (kiosk mode does not need one).
#include "objects/desktop/application/settings_shell.h"

#include <windows.h>

#include "ansi_text.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/hotkey_text.h"
#include "objects/desktop/main_window_win32.h"
#include "player/player_state.h"
#include "player/shell/flash_host_window.h"
#include "player/shell/kiosk_mode_win32.h"
#include "player/shell/shell_services.h"
#include "player/shell/window_options.h"

namespace {

class MainWindowSettingsShell : public SettingsShell {
public:
    ProjectSettings& Settings() override { return ProjectSettingsRecord(); }

    void ApplyWindowShape() override
    {
        if (HWND main = GetMainHwnd()) ::ApplyWindowShape(main, MainFlashWindow(), Settings());
    }

    // Changing the styles hides the window (the taskbar notices a changed
    // button style only then); a window that was showing is shown again
    // with its new frame, so a script's change never makes it vanish.
    void ApplyWindowStyles() override
    {
        HWND main = GetMainHwnd();
        if (!main) return;
        const bool visible = IsWindowVisible(main) != FALSE;
        ::ApplyWindowStyles(main, Settings());
        if (visible)
            SetWindowPos(main, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    }

    void SetScaleMode(uint32_t mode) override
    {
        if (HWND main = GetMainHwnd()) SendMessageW(main, WM_SETSCALEMODE, 0, LPARAM(mode));
    }

    void SetCaption(const std::string& caption) override
    {
        if (HWND main = GetMainHwnd()) SetWindowTextA(main, caption.c_str());
    }

    // Only an icon loaded here is destroyed when replaced: the class's first
    // icon may be a shared resource icon.
    void SetClassIcon(const std::string& icon_path) override
    {
        HWND main = GetMainHwnd();
        if (!main) return;
        HICON icon = static_cast<HICON>(LoadImageA(nullptr, icon_path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        if (!icon) return;
        HICON previous = reinterpret_cast<HICON>(SetClassLongPtrA(main, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon)));
        if (previous && previous == loaded_icon_) DestroyIcon(previous);
        loaded_icon_ = icon;
    }

    std::string MoviePath() override
    {
        CShockwaveFlash* flash = MainFlashWindow();
        return flash && flash->control() ? classlib::WideToAnsi(flash->GetMovie()) : std::string();
    }

    void ApplySizeAndPosition(const std::string& movie_path) override
    {
        if (HWND main = GetMainHwnd()) ApplyWindowSizeAndPosition(main, Settings(), movie_path);
    }

    void ReapplyKioskMode(uint32_t kiosk_flags) override { StartKioskMode(kiosk_flags); }

    KeyNameSource KeyNames() override { return SystemKeyName; }

    void ApplyTopMost() override
    {
        if (HWND main = GetMainHwnd()) ::ApplyTopMost(main, Settings().behaviourFlags, false);
    }

    void ApplySystemMenu() override
    {
        if (HWND main = GetMainHwnd())
            ApplySystemMenuOptions(main, Settings().contextMenu, MainFrameFlags().standard_system_menu_count);
    }

    void ShowTrayIcon() override
    {
        HWND main = GetMainHwnd();
        if (!main) return;
        HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0));
        if (!icon) return;
        char title[260] = {};
        GetWindowTextA(main, title, sizeof title);
        ::ShowTrayIcon(icon, title);
    }

    void HideTrayIcon() override { ::HideTrayIcon(); }

private:
    HICON loaded_icon_ = nullptr;
};

}  // namespace

SettingsShell* ApplicationSettings_DefaultShell()
{
    static MainWindowSettingsShell shell;
    return &shell;
}
