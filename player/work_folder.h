// The private work folder of one run and the temporary-file helpers.
// Platform code: work_folder_win32.cpp on Windows, work_folder_posix.cpp
// for the portable build and its tests.
#pragma once

#include <cstdio>
#include <string>

// Makes <TMP, else TEMP, else the Windows folder>\{GUID}\ . Throws
// CKavBaseException when there is no base folder or the folder cannot be
// created; the work folder is then empty, and nothing that needs it
// (the archive, the masks, the About picture) writes anywhere.
void CreateTempFolder();
std::string GetTempFolderPath();
// Sets the work folder directly (tests, and the player after its own checks).
void SetTempFolderPath(const std::string& path);
// Deletes the work folder tree and forgets it.
void RemoveTempFolder();

// The base folder for temporary files: TMP, else TEMP, else the Windows
// folder, each taken only when shorter than buffer_size; no separator added.
bool GetTempDirectory(std::string& folder, size_t buffer_size = 260);

// Creates a new empty file in the temporary folder whose name is pattern
// formatted with (folder, tick count, counter), for example "%s%04X%d.tmp".
// The file is created exclusively, so the name is the caller's alone.
bool MakeUniqueTempName(std::string& name, const char* pattern);
// The same into a fixed buffer of 260 characters (truncated and terminated).
bool MakeTempFileName(char* buffer, const char* pattern);
// A new temporary file that is deleted when it is closed; null on failure.
std::FILE* OpenTempFile();

std::string NewGuidString();  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::string OwnExecutablePath();
// Folder of the running program with a trailing separator; throws
// CKavBaseException when its name cannot be had.
std::string GetExeFolder();
