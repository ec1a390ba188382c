/*
 * Connects the frame's calls to the dialogs and the sound class, filling in the shared settings,
 * masks and start movie they need.
 */
#include "shell_services.h"

#include "about_box.h"
#include "about_rules.h"
#include "ansi_text.h"
#include "app_archive.h"
#include "movie_list.h"
#include "objects/media/sound/sound_class.h"
#include "option_sheet.h"
#include "player_state.h"
#include "small_dialogs.h"

bool ShowOptionsSheet(HWND owner)
{
    OptionsContext context;
    context.settings = &ProjectSettingsRecord();
    context.maskNames = ProjectMaskFiles();
    return ShowOptionsSheet(owner, context, L"Options") == 1;
}

// The picture path stays empty when the flags select the resource, as no file has to be extracted
// then.
void ShowAboutBox(HWND owner)
{
    const ProjectSettings& s = ProjectSettingsRecord();
    std::string picture;
    switch (AboutPictureFor(s.aboutFlags)) {
    case AboutPicture::StartMovie: picture = ExtractFromArchive(std::string(), ProjectMovieList().startMovie); break;
    case AboutPicture::ArchiveFile: picture = ExtractFromArchive(std::string(), s.backgroundPath); break;
    case AboutPicture::Resource: break;
    }
    CAboutDlg about(picture, "About me", s, owner);
    about.DoModal();
}

// The path is written only on success. The second test catches a location that is empty after
// conversion to the ANSI code page.
bool ShowOpenMovieDialog(HWND owner, std::string& path)
{
    COpenDlg dialog(owner);
    if (dialog.DoModal() != IDOK || dialog.location.empty()) return false;
    std::string location = classlib::WideToAnsi(dialog.location.c_str());
    if (location.empty()) return false;
    path = location;
    return true;
}

// The casts select the sound class's overload; without them the call would resolve to this
// function and recurse endlessly.
void Sound_OnMixerControlChange(WPARAM device, LPARAM control_id)
{
    Sound_OnMixerControlChange(uintptr_t(device), uint32_t(control_id));
}
