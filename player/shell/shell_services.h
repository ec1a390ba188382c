// Shell pieces the main frame calls that live in their own parts of the
// player: provisioning of the control file, the tray icon and kiosk mode,
// the options sheet, the About box and the open-movie dialog, the
// ExternalInterface bridge and calls from other player instances.
// Windows only.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

class CMainFrame;

// Provisioning: the control file unpacked from the carried installer ("" when
// there is none), and the print-dialog hook put into a control file's imports.
std::string GetFlashOcxPath();
void HookPrintDialogImport(const std::string& control_path);

// Tray icon, kiosk mode and the speaker mute, applied again after the
// options sheet changed the settings.
void HideTrayIcon();
void ReapplyTrayIcon();
void ReapplyKioskMode();
void ReapplySpeakerMute();
void OnTrayNotify(LPARAM mouse_message);
bool KioskAllowsSystemCommand(UINT id);

// Start-up and exit: the owner-drawn menus' thread hook, the hyperlink
// label's window class and the tray icon (kiosk mode: kiosk_mode_win32.h).
void InstallMenuHook();
void RemoveMenuHook();
bool RegisterHyperlinkClass();
void ShowTrayIcon(HICON icon, const std::string& tip);

// Dialogs: the options sheet (true when closed with OK), the About box and
// the open-movie dialog (true with a chosen path).
bool ShowOptionsSheet(HWND owner);
void ShowAboutBox(HWND owner);
bool ShowOpenMovieDialog(HWND owner, std::string& path);

// The ExternalInterface bridge: one request from the movie.
void OnFlashCall(CMainFrame& frame, BSTR request);
// A call from another running player (WM_COPYDATA); TRUE when answered.
LRESULT OnCopyData(CMainFrame& frame, HWND sender, const COPYDATASTRUCT* data);
// The Sound object's mixer notification.
void Sound_OnMixerControlChange(WPARAM device, LPARAM control_id);
