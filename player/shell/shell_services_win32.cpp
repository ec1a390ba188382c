#include "shell_services.h"

#include "objects/media/sound/sound_class.h"

// Each body below is filled by the shell piece named in its header comment;
// until then the frame goes on as if the piece had nothing to do.

std::string GetFlashOcxPath() { return {}; }  // provisioning from the carried installer

void HookPrintDialogImport(const std::string&) {}  // provisioning's silent-print hook

void HideTrayIcon() {}  // the tray icon

void OnTrayNotify(LPARAM) {}  // the tray icon's mouse messages

void ReapplyTrayIcon() {}  // the tray icon, shown or hidden by the new settings

void ReapplyKioskMode() {}  // kiosk mode: leave the old state, enter with the new flags

void ReapplySpeakerMute() {}  // start-up's speaker mute, applied again

bool KioskAllowsSystemCommand(UINT) { return true; }  // kiosk mode's forbidden system commands

void InstallMenuHook() {}  // the owner-drawn menus

void RemoveMenuHook() {}  // the owner-drawn menus

void RegisterHyperlinkClass() {}  // the About box's hyperlink label ("KAVURL")

void* EnterKioskMode(uint32_t) { return nullptr; }  // kiosk mode

void LeaveKioskMode(void*) {}  // kiosk mode, restoring what entering changed

void ShowTrayIcon(HICON, const std::string&) {}  // the tray icon

bool ShowOptionsSheet(HWND) { return false; }  // the options sheet

void ShowAboutBox(HWND) {}  // the About dialog

bool ShowOpenMovieDialog(HWND, std::string&) { return false; }  // the open-movie dialog

void Sound_OnMixerControlChange(WPARAM device, LPARAM control_id)
{
    Sound_OnMixerControlChange(uintptr_t(device), uint32_t(control_id));
}
