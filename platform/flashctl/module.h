// Module-wide state of the control's DLL: its handle and the count of live
// objects and server locks that DllCanUnloadNow consults.
#pragma once

#include <windows.h>

namespace flashctl {

extern HINSTANCE g_module;
void ModuleAddRef();
void ModuleRelease();

}  // namespace flashctl
