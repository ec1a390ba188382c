// The few file-system operations the player's data layer needs, with one
// implementation per platform. Paths are ANSI texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

bool FileExists(const std::string& path);   // exists and is not a directory
inline bool IsExistingFile(const std::string& path) { return FileExists(path); }
bool IsDirectory(const std::string& path);
bool PathExists(const std::string& path);
bool MakeDirectory(const std::string& path);  // true when it exists afterwards
bool RemoveFile(const std::string& path);

// Creates a new file for reading and writing, failing when the name exists
// (so two callers can never end up sharing one file). Null on failure.
std::FILE* CreateFileExclusive(const std::string& path);
std::FILE* OpenFileForReading(const std::string& path);

// 64-bit seeking and size on an open stream.
bool SeekFile(std::FILE* file, uint64_t position);
bool FileSize(std::FILE* file, uint64_t& size);

// Deletes a folder with everything below it. Links and junctions inside it
// are removed as entries; their targets are never entered or touched.
// Failures are ignored.
void DeleteFolderTree(const std::string& path);

// A name taken from stored data that may become one path component: not
// empty, no separators, no drive colon, no control characters, and not made
// only of dots and blanks ("." and ".." and what Windows trims to them).
bool IsSafeEntryName(const std::string& name);

std::string EnsureTrailingSeparator(const std::string& path);
