#include "speaker_mute.h"

#include <mmsystem.h>

#include "player_state.h"
#include "shell_services.h"

namespace {

// The mute state found by the call that last muted the speaker, and whether
// the player muted it (so exit puts that state back).
unsigned char g_saved_mute = 0;
bool g_mute_changed = false;

}  // namespace

void ApplyStartupSpeakerMute(DWORD wanted) { g_mute_changed = SetSpeakerMute(&g_saved_mute, true, wanted); }

void ReapplySpeakerMute()
{
    // A mute applied here saved the state it found: that is what exit
    // restores, whatever start-up did.
    if (SetSpeakerMute(&g_saved_mute, true, ProjectSettingsRecord().soundHelpFlags & 0x100)) g_mute_changed = true;
}

void RestoreSpeakerMute()
{
    if (g_mute_changed) SetSpeakerMute(&g_saved_mute, false, 0);
    g_mute_changed = false;
}

bool SetSpeakerMute(unsigned char* saved, bool apply, DWORD wanted)
{
    if (apply && wanted == 0) return false;
    if (mixerGetNumDevs() == 0) return false;
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
    bool changed = false;
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    MIXERCONTROLA control = {};
    MIXERLINECONTROLSA controls = {};
    controls.cbStruct = sizeof controls;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
    if (mixerGetLineInfoA(object, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR) {
        controls.dwLineID = line.dwLineID;
        if (mixerGetLineControlsA(object, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR) {
            MIXERCONTROLDETAILS_BOOLEAN value = {};
            MIXERCONTROLDETAILS details = {};
            details.cbStruct = sizeof details;
            details.dwControlID = control.dwControlID;
            details.cChannels = 1;
            details.cbDetails = sizeof value;
            details.paDetails = &value;
            if (!apply) {
                value.fValue = *saved;
                mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE);
            } else if (mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_VALUE) ==
                       MMSYSERR_NOERROR) {
                *saved = value.fValue ? 1 : 0;
                if (value.fValue == 0) {
                    value.fValue = LONG(wanted);
                    changed = mixerSetControlDetails(object, &details, MIXER_SETCONTROLDETAILSF_VALUE) ==
                              MMSYSERR_NOERROR;
                }
            }
        }
    }
    mixerClose(mixer);
    return changed;
}
