// The window options applied from the project settings: styles, size and
// position, shape, top-most state, the system menu and the input filters
// of the main Flash control. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "player_menu_entries.h"
#include "project_settings.h"

class CShockwaveFlash;

// The main frame maps these lParam values to the control's scale modes.
constexpr UINT WM_SETSCALEMODE = 0x87D1;
constexpr UINT WM_SETBGCOLOR = 0x87D2;
constexpr UINT WM_TRAYNOTIFY = 0x87D3;
constexpr UINT WM_APPLYSHAPE = 0x800A;
constexpr UINT WM_CLOSEREQUEST = 0x8064;
constexpr UINT WM_SETTRANSPARENT = 0x8003;

// 1 passes the message on to the control, 0 swallows it.
int FilterMouseMessage(HWND main_window, CShockwaveFlash* host, const ProjectSettings& interaction, UINT msg,
                       WPARAM key_flags, int x, int y);
int FilterKeyMessage(HWND window, CShockwaveFlash* host, const ProjectSettings& interaction, UINT msg,
                     WPARAM key_code);

void ComputeWindowStyles(const ProjectSettings& appearance, DWORD* remove, DWORD* add, DWORD* ex_remove,
                         DWORD* ex_add);
void ApplyWindowStyles(HWND window, const ProjectSettings& appearance);
void ApplyWindowSizeAndPosition(HWND window, const ProjectSettings& size_and_pos, const std::string& movie_path);
// Sets the mask region (shape 2) or removes the window region, then tells
// the control host whether to paint transparently; answers the host's reply.
LRESULT ApplyWindowShape(HWND main_window, CShockwaveFlash* host, const ProjectSettings& appearance);
// The mask file's region mapped onto the host's client area by the control's
// scale mode, in the main window's coordinates; null when the file cannot be
// read, is malformed or the system refuses the region.
HRGN ReadMaskRegion(const std::string& mask_path, HWND main_window, CShockwaveFlash* host);
double GetClientAspectRatio(HWND window);
void ApplyTopMost(HWND window, uint32_t behaviour_flags, bool show);
void ApplyMiscAppearance(HWND main_window, const ProjectSettings& sound_and_help);
// Cuts the system menu back to the window's own entries_to_keep entries,
// then appends the option entries the item flags ask for.
void ApplySystemMenuOptions(HWND main_window, uint32_t context_menu_items, int entries_to_keep);
// Appends copies of the source menu's separators, strings and sub-menus
// (without check and grey states) to the target.
void CopyMenuItems(HMENU target, HMENU source);
// Appends table entries to a menu (sub-menus made as new popups).
void AppendMenuEntries(HMENU target, const std::vector<MenuEntry>& entries);
