// Folder and File: one class bound under both names. An instance names a
// file or folder by its canonical full path.
#pragma once

struct ScriptVM;

// Windows build only.
void Folder_Register(ScriptVM* vm);
