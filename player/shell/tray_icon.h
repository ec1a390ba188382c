// The tray icon's rules that need no window: text limits, balloon icon
// names, which script event a mouse message fires, what the show/hide item
// does, and where a chosen menu command goes.
#pragma once

#include <cstdint>
#include <string>

#include "player_menu_entries.h"

constexpr size_t kTrayTipMax = 127, kBalloonTextMax = 255, kBalloonTitleMax = 63;

// The text cut to at most max characters.
std::string CutTrayText(const std::string& text, size_t max);

// "info" 1, "warning" 2, "error" 3 (any letter case), other texts 0.
int BalloonIconFromName(const char* name);

// The SysTray event of a mouse message: 0 move, 1 left release, 2 right
// release, 3 left double click, 4 right double click; -1 for others.
int TrayEventIndex(uint32_t mouse_message);

enum class ToggleAction { ShowAndRestore, MinimizeAndHide, Restore };
ToggleAction ChooseToggleAction(bool visible, bool minimized);
TrayWindowState TrayStateOf(bool visible, bool minimized);

enum class TrayCommandTarget { CloseWindow, ControlHost, ToggleWindow, SystemCommand };
TrayCommandTarget ChooseTrayCommandTarget(uint32_t id);
