// The speaker mute the project asks for while the player runs: applied at
// start-up, applied again after the options changed, and the state found
// restored at exit. Windows only.
#pragma once

#include <windows.h>

// Mixer device 0's speaker mute: applied (saving the state it found) or
// restored; true when it changed the mute.
bool SetSpeakerMute(unsigned char* saved, bool apply, DWORD wanted);

// Start-up: mutes when wanted is non-zero and the speaker is not muted yet.
void ApplyStartupSpeakerMute(DWORD wanted);
// Exit: the state found before the player muted the speaker, if it did.
void RestoreSpeakerMute();
