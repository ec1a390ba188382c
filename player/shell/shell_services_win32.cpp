#include "shell_services.h"

#include "objects/media/sound/sound_class.h"
#include "small_dialogs.h"

// Each body below is filled by the shell piece named in its header comment;
// until then the frame goes on as if the piece had nothing to do.

void ReapplySpeakerMute() {}  // start-up's speaker mute, applied again

void RegisterHyperlinkClass() {}  // the About box's hyperlink label ("KAVURL")

bool ShowOptionsSheet(HWND) { return false; }  // the options sheet

void ShowAboutBox(HWND) {}  // the About dialog

bool ShowOpenMovieDialog(HWND owner, std::string& path)
{
    COpenDlg dialog(owner);
    if (dialog.DoModal() != IDOK || dialog.location.empty()) return false;
    int n = WideCharToMultiByte(CP_ACP, 0, dialog.location.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return false;
    path.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, dialog.location.c_str(), -1, &path[0], n, nullptr, nullptr);
    path.resize(size_t(n - 1));
    return true;
}

void Sound_OnMixerControlChange(WPARAM device, LPARAM control_id)
{
    Sound_OnMixerControlChange(uintptr_t(device), uint32_t(control_id));
}
