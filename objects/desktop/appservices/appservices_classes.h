// The application's service objects, reached through Application.SysTray,
// .dragdrop, .clipboard and .StatusBar or their globals. Windows only.
#pragma once

#include "engine/vm/vm.h"

// "_Tray_", "_DragDrop_", "_Clipboard_" and "_StatusBar_", in that order.
void AppServices_Register(ScriptVM* vm);

void SysTray_Register(ScriptVM* vm);
void DragDrop_Register(ScriptVM* vm);
void Clipboard_Register(ScriptVM* vm);
void StatusBar_Register(ScriptVM* vm);
