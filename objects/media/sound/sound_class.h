// Sound: the volume and mute controls of the system's first mixer and the
// recording source selection, with events when a control changes. Sound,
// Sound.playback and Sound.recording share one process-wide mixer state.
#pragma once

#include <cstdint>

#include "engine/vm/vm.h"

class MixerSystem;

void Sound_Register(ScriptVM* vm);

// A mixer's change notice (the main frame passes each one on): fires the
// events of the control when the notice is from the open mixer.
void Sound_OnMixerControlChange(uintptr_t mixer, uint32_t control_id);

// The mixer the Sound object opens; null restores the system's own.
void SetSoundMixerSystem(MixerSystem* system);
