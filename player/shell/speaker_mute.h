// The speaker mute the project asks for while the player runs: applied at
// start-up, applied again after the options changed, and the state found
// restored at exit. Windows only.
#pragma once

#include <windows.h>

// The mute control of mixer device 0's speaker line; tests put a recording
// one in.
class SpeakerMixer {
public:
    virtual ~SpeakerMixer() = default;
    // False when there is no mixer, no speaker line or no mute control.
    virtual bool GetMute(bool* muted) = 0;
    virtual bool SetMute(bool muted) = 0;
};
// Null puts the system's mixer back.
void UseSpeakerMixer(SpeakerMixer* mixer);

// The speaker mute: applied (saving the state it found) or restored; true
// when it changed the mute.
bool SetSpeakerMute(unsigned char* saved, bool apply, DWORD wanted);

// Start-up: mutes when wanted is non-zero and the speaker is not muted yet.
void ApplyStartupSpeakerMute(DWORD wanted);
// Exit: the state found by the first mute the player applied, if it applied one.
void RestoreSpeakerMute();
