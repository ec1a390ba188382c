// The FileStream class: script streams over open files.
#pragma once

#include "engine/vm/value.h"

// Registers the class under both globals "Stream" and "FileStream".
void FileStream_Register(ScriptVM* vm);
