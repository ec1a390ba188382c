/*
 * Mutes the speaker line through the Windows mixer and remembers whether the player did so.
 * Start-up and changed options both go through ApplySpeakerMute, which calls SetSpeakerMute and
 * records the state found only for the first mute that took effect. RestoreSpeakerMute uses that
 * record at exit and then clears it. Every access asks Mixer() for the mixer, so one put in by
 * UseSpeakerMixer replaces the system's for all of them.
 */
#include "speaker_mute.h"

#include <mmsystem.h>

#include "player_state.h"
#include "shell_services.h"

namespace {

// Mixer device 0, opened for each request.
class SystemSpeakerMixer : public SpeakerMixer {
public:
    bool GetMute(bool* muted) override
    {
        return WithMuteControl([muted](HMIXEROBJ mixer, MIXERCONTROLDETAILS& details, MIXERCONTROLDETAILS_BOOLEAN& value) {
            // The details structure points at value, so this call fills it; *muted is written only
            // on success.
            if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
                return false;
            *muted = value.fValue != 0;
            return true;
        });
    }
    bool SetMute(bool muted) override
    {
        return WithMuteControl([muted](HMIXEROBJ mixer, MIXERCONTROLDETAILS& details, MIXERCONTROLDETAILS_BOOLEAN& value) {
            value.fValue = muted ? 1 : 0;
            return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
        });
    }

private:
    // Opens the device, finds the speaker line and then its mute control, and runs use with a
    // details structure ready for that control. A missing step gives false without running use.
    // The mixer is closed on every path after a successful open, and the details point at locals,
    // so use must not keep them.
    template <typename Use>
    static bool WithMuteControl(Use use)
    {
        if (mixerGetNumDevs() == 0) return false;
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
        bool done = false;
        MIXERLINEA line = {};
        line.cbStruct = sizeof line;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        MIXERCONTROLA control = {};
        MIXERLINECONTROLSA controls = {};
        controls.cbStruct = sizeof controls;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
        // One control is asked for, and the answer goes into the single MIXERCONTROLA above.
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
                // One channel means a single value that applies to the whole line.
                details.cChannels = 1;
                details.cbDetails = sizeof value;
                details.paDetails = &value;
                done = use(object, details, value);
            }
        }
        mixerClose(mixer);
        return done;
    }
};

// Not owned: whoever puts a mixer in has to keep it alive until null is set again.
SpeakerMixer* g_mixer = nullptr;

SpeakerMixer& Mixer()
{
    static SystemSpeakerMixer system;
    return g_mixer ? *g_mixer : system;
}

// The mute state found by the first mute the player applied, and whether it
// applied one. A later mute finds the speaker the player muted itself, so
// it never replaces what exit restores.
unsigned char g_saved_mute = 0;
// Set only after SetSpeakerMute found an unmuted speaker and muted it, so while it is true the
// saved state is 0 and restoring unmutes.
bool g_mute_changed = false;

// A speaker that was already muted leaves no record, and exit then does not touch it. If the user
// unmutes while the player runs, a later call mutes again but keeps the first record.
void ApplySpeakerMute(DWORD wanted)
{
    unsigned char found = 0;
    if (!SetSpeakerMute(&found, true, wanted) || g_mute_changed) return;
    g_saved_mute = found;
    g_mute_changed = true;
}

}  // namespace

void UseSpeakerMixer(SpeakerMixer* mixer) { g_mixer = mixer; }

void ApplyStartupSpeakerMute(DWORD wanted) { ApplySpeakerMute(wanted); }

// Only bit 0x100 of the flags counts. When it is clear nothing happens: a mute applied earlier
// stays until RestoreSpeakerMute.
void ReapplySpeakerMute() { ApplySpeakerMute(ProjectSettingsRecord().soundHelpFlags & 0x100); }

void RestoreSpeakerMute()
{
    if (g_mute_changed) SetSpeakerMute(&g_saved_mute, false, 0);
    // Cleared even if the mixer refused, so a second call does nothing and a later mute can be
    // recorded afresh.
    g_mute_changed = false;
}

// When applying, saved receives the state found even if the result is false because the speaker
// was muted already. When restoring, saved is only read and wanted is ignored.
bool SetSpeakerMute(unsigned char* saved, bool apply, DWORD wanted)
{
    // A wanted value of 0 means no mute is asked for, not that the speaker should be unmuted; the
    // mixer is not even opened.
    if (apply && wanted == 0) return false;
    SpeakerMixer& mixer = Mixer();
    if (!apply) return mixer.SetMute(*saved != 0);
    bool muted = false;
    if (!mixer.GetMute(&muted)) return false;
    *saved = muted ? 1 : 0;
    return !muted && mixer.SetMute(true);
}
