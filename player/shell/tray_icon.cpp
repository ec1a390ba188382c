/*
 * Turns plain values into the tray icon's decisions, with no window or shell call involved. Texts
 * are cut to a limit, names and mouse messages become numbers, and the window's state and the
 * chosen menu id select an action. Callers carry out the result.
 */
#include "tray_icon.h"

#include <cctype>

#include "window_input_rules.h"

std::string CutTrayText(const std::string& text, size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

int BalloonIconFromName(const char* name)
{
    // Only the first text is lowered, so the second must be given in lower case. Both must end
    // together: "inf" does not match "info".
    auto same = [](const char* a, const char* b) {
        for (; *a && *b; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) != *b) return false;
        return *a == 0 && *b == 0;
    };
    if (same(name, "info")) return 1;
    if (same(name, "warning")) return 2;
    if (same(name, "error")) return 3;
    return 0;
}

int TrayEventIndex(uint32_t mouse_message)
{
    switch (mouse_message) {
    case 0x200: return 0;  // move
    case 0x202: return 1;  // left release
    case 0x205: return 2;  // right release
    case 0x203: return 3;  // left double click
    case 0x206: return 4;  // right double click
    default: return -1;
    }
}

ToggleAction ChooseToggleAction(bool visible, bool minimized)
{
    // Hidden is tested first, so a window both hidden and minimized is shown and restored.
    if (!visible) return ToggleAction::ShowAndRestore;
    return minimized ? ToggleAction::Restore : ToggleAction::MinimizeAndHide;
}

TrayWindowState TrayStateOf(bool visible, bool minimized)
{
    if (!visible) return TrayWindowState::Hidden;
    return minimized ? TrayWindowState::Minimized : TrayWindowState::Visible;
}

TrayCommandTarget ChooseTrayCommandTarget(uint32_t id)
{
    if (id == kMenuTrayClose) return TrayCommandTarget::CloseWindow;
    if (IsControlMenuCommand(id)) return TrayCommandTarget::ControlHost;
    if (id == kMenuTrayToggle) return TrayCommandTarget::ToggleWindow;
    return TrayCommandTarget::SystemCommand;
}
