// The path texts of Folder and File instances: ANSI, backslash-separated,
// at most 259 characters (a 260-character buffer with its terminator).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

constexpr size_t kFolderPathCapacity = 260;  // characters, the terminator included

// Answers the name the file system stores for the entry at `path` (its case
// and long form), or false when there is no such entry.
typedef std::function<bool(const std::string& path, std::string* stored_name)> StoredNameLookup;

// Forward slashes become backslashes; the drive part ("C:\") or the share
// part ("\\server\share\") is kept as written; every further component
// takes the name the file system stores for it, or stays as written when
// there is none. The result ends with a backslash. False when it would not
// fit the path buffer.
bool CanonicalizePath(const std::string& text, const StoredNameLookup& lookup, std::string* out);

// "C:\" (a colon followed by a backslash that ends the text).
bool IsDriveRoot(const std::string& path);
// Drops one trailing backslash, except from a drive root.
std::string WithoutTrailingBackslash(const std::string& path);

// "C:" when the path starts with a drive letter and its colon, else "".
std::string PathDrive(const std::string& path);
// The last component's name and extension ("" for "C:\").
std::string PathFileName(const std::string& path);
// Everything before the last backslash ("C:" for "C:\"); the whole path
// when it has no backslash.
std::string PathParent(const std::string& path);
// The same folder with the last component replaced by new_name.
std::string RenamedPath(const std::string& path, const std::string& new_name);
// A name that stays in its folder: not empty, no separator, no drive colon.
bool IsPlainEntryName(const std::string& name);

// True when path is folder itself or lies below it (ASCII letters compared
// without case, as the file system compares them).
bool IsSameOrInside(const std::string& folder, const std::string& path);
