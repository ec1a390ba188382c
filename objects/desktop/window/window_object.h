// The script class Window: any window of the system by its handle. Making a
// Window value for a window of this process subclasses it, so its messages
// become script events. Every host class that hands a window to scripts
// makes the value with Window_Wrap. Windows only.
#pragma once

#include <windows.h>

#include "engine/vm/vm.h"
#include "objects/desktop/window/window_record.h"

// Hover tracking: the private messages that switch it off and on, and the
// timer that checks the pointer while it is inside.
constexpr UINT WM_HOVEROFF = 0x8291;
constexpr UINT WM_HOVERON = 0x8292;
constexpr UINT_PTR kHoverTimerId = 100;
constexpr UINT kHoverTimerPeriod = 500;

// A Window value for the handle into *out; the handle is not checked (null
// or foreign handles give a value without events).
WindowRecord* Window_Wrap(ScriptVM* vm, ScriptValue* out, HWND window);
// The value is a Window whose record holds the handle.
bool Window_IsWrapOf(ScriptVM* vm, const ScriptValue& value, HWND window);
// Calls handler cell `index` with the record's Window value as `this` and no
// arguments; false when the cell holds no function. The result is left in
// the interpreter's result cell.
bool Window_FireEvent(WindowRecord* record, int index);
LRESULT CALLBACK Window_SubclassProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

void Window_Register(ScriptVM* vm);
