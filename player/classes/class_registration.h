// The player's class registration list: every class an interpreter of the
// player registers, in the fixed order.
#pragma once

#include "engine/vm/vm.h"

ClassRegistrarList player_class_registrars();
