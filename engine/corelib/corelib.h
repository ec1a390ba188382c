// Registration of the core library's classes and global functions.
#pragma once

#include "engine/vm/vm.h"

// Math (static class, seeds the shared generator with the current time).
void Math_Register(ScriptVM* vm);
// Date (takes the local offset from the date environment, see date_class.h).
void Date_Register(ScriptVM* vm);
// The four URI global functions; the application's registrar and the
// script runner both call this.
void UriGlobals_Register(ScriptVM* vm);

// The engine's registration list with the core library classes that exist
// so far: Date, Math, then the engine's basic classes in their order.
ClassRegistrarList corelib_registrars();
