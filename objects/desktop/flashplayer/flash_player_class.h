// FlashPlayer: the static script class that drives the main Flash control
// (playback, frames, properties, movie variables and their targets) and
// keeps data bindings between movie variables and script values.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/vm.h"

class FlashBindings;

void FlashPlayer_Register(ScriptVM* vm);

// The binding tables of the interpreter's FlashPlayer class, or null when
// the class is not registered (movie clip values read bound paths here).
FlashBindings* FlashPlayer_Bindings(ScriptVM* vm);

// An atom's name as UTF-16; names beyond ASCII go through the ANSI code page
// the atom was made from.
std::u16string FlashPlayer_AtomUnits(ScriptVM* vm, uint32_t atom);
