// A script's FontObject as the system's LOGFONT, for code that draws text
// with it. Windows only.
#pragma once

#include <windows.h>

#include "engine/vm/value.h"

// Copies the FontObject's LOGFONT with its height for the device
// context's resolution and answers its colour as a COLORREF; answers
// CLR_INVALID (-1) for any other value and leaves out untouched.
COLORREF FontObjectToLogFont(ScriptVM* vm, HDC dc, const ScriptValue& value, LOGFONTA* out);
