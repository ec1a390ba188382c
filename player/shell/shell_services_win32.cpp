#include "shell_services.h"

#include "objects/media/sound/sound_class.h"

// Each body below is filled by the shell piece named in its header comment;
// until then the frame goes on as if the piece had nothing to do.

void ReapplySpeakerMute() {}  // start-up's speaker mute, applied again

void RegisterHyperlinkClass() {}  // the About box's hyperlink label ("KAVURL")

bool ShowOptionsSheet(HWND) { return false; }  // the options sheet

void ShowAboutBox(HWND) {}  // the About dialog

bool ShowOpenMovieDialog(HWND, std::string&) { return false; }  // the open-movie dialog

void Sound_OnMixerControlChange(WPARAM device, LPARAM control_id)
{
    Sound_OnMixerControlChange(uintptr_t(device), uint32_t(control_id));
}
