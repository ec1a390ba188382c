// Without the player's window the settings are kept and nothing is applied.
#include "objects/desktop/application/settings_shell.h"

namespace {

// An empty name for every key, so KeyNames() still hands out a source that can be called.
std::string NoKeyName(uint8_t, bool) { return std::string(); }

class DetachedSettingsShell : public SettingsShell {
public:
    ProjectSettings& Settings() override { return settings_; }
    void ApplyWindowShape() override {}
    void ApplyWindowStyles() override {}
    void SetScaleMode(uint32_t) override {}
    void SetCaption(const std::string&) override {}
    void SetClassIcon(const std::string&) override {}
    std::string MoviePath() override { return std::string(); }
    void ApplySizeAndPosition(const std::string&) override {}
    void ReapplyKioskMode(uint32_t) override {}
    KeyNameSource KeyNames() override { return NoKeyName; }
    void ApplyTopMost() override {}
    void ApplySystemMenu() override {}
    void ShowTrayIcon() override {}
    void HideTrayIcon() override {}

private:
    ProjectSettings settings_;
};

}  // namespace

SettingsShell* ApplicationSettings_DefaultShell()
{
    // Made on the first call and kept until the process ends, so each caller changes the same
    // settings_ record and sees earlier changes. The caller must not delete the pointer.
    static DetachedSettingsShell shell;
    return &shell;
}
