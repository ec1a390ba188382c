/*
 * Returns the installed replacement system if there is one, else the default.
 */
#include "objects/desktop/dll/native_system.h"

namespace {
NativeSystem* replacement = nullptr;
}

NativeSystem& native_system() { return replacement ? *replacement : native_system_default(); }

void native_system_replace(NativeSystem* system) { replacement = system; }
