// The Application's settings objects: four static classes over the groups
// of the project settings record (Appearance, SizeAndPos, Interaction,
// Behaviour), bound to "_Appearance_", "_SizeAndPos_", "_Interaction_" and
// "_Behaviour_" with their integer constants. A change that must show at
// once goes through ApplicationSettings_Shell(). Application's registrar
// registers them, in this order.
#pragma once

#include "engine/vm/vm.h"

void Appearance_Register(ScriptVM* vm);
void SizeAndPos_Register(ScriptVM* vm);
void Interaction_Register(ScriptVM* vm);
void Behaviour_Register(ScriptVM* vm);
