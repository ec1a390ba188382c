// The system's own folders and the item lists the shell hands out, for the
// classes that read them. Windows only.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

// The Windows folder; false when it cannot be read whole.
bool ReadWindowsFolder(std::string* path);
// The system folder; false when it cannot be read whole.
bool ReadSystemFolder(std::string* path);
// Gives an item list back to the shell's allocator (null does nothing).
void FreeItemList(LPITEMIDLIST list);
