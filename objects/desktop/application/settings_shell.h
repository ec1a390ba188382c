// What the settings objects (Appearance, SizeAndPos, Interaction,
// Behaviour) need of the player: the project settings record they change,
// and the window-option steps that make a change show at once. The player's
// own shell is the main window; tests put a recording stand-in in its place.
#pragma once

#include <cstdint>
#include <string>

#include "objects/desktop/hotkey_text.h"
#include "player/project_settings.h"

class SettingsShell {
public:
    virtual ~SettingsShell() = default;

    // The one record every group lives in.
    virtual ProjectSettings& Settings() = 0;

    // Appearance: the window's shape and transparency, its styles (with the
    // caption and scale mode), the scale-mode message, the window text, and
    // the window class's icon from an icon file (unchanged when it cannot
    // be loaded).
    virtual void ApplyWindowShape() = 0;
    virtual void ApplyWindowStyles() = 0;
    virtual void SetScaleMode(uint32_t mode) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetClassIcon(const std::string& icon_path) = 0;

    // SizeAndPos: the main control's movie ("" when it has none) and the
    // placement for that movie.
    virtual std::string MoviePath() = 0;
    virtual void ApplySizeAndPosition(const std::string& movie_path) = 0;

    // Interaction: kiosk mode left with its kept state and entered with the
    // flags; the key names of the hot-key text.
    virtual void ReapplyKioskMode(uint32_t kiosk_flags) = 0;
    virtual KeyNameSource KeyNames() = 0;

    // Behaviour: the top-most and minimised state, the system menu's option
    // entries, and the tray icon (shown with the program icon and the
    // window's title; nothing changes when the icon cannot be loaded).
    virtual void ApplyTopMost() = 0;
    virtual void ApplySystemMenu() = 0;
    virtual void ShowTrayIcon() = 0;
    virtual void HideTrayIcon() = 0;
};

// The shell the settings objects use: the one a test put in, else the
// player's own (on Windows the main window; elsewhere a record of its own
// that nothing applies).
SettingsShell* ApplicationSettings_Shell();
void ApplicationSettings_UseShell(SettingsShell* shell);
SettingsShell* ApplicationSettings_DefaultShell();
