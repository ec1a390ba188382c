// MovieClip: a dotted variable path of the movie. Reading a name below it
// gives the bound variable's script copy, or a MovieClip for a deeper path,
// so scripts walk bound variables as nested properties of FlashPlayer.
#pragma once

#include "engine/vm/vm.h"

void MovieClip_Register(ScriptVM* vm);
