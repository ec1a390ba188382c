// The system calls behind Folder and File instances (Windows build only).
// Paths are ANSI texts.
#pragma once

#include <cstdint>
#include <string>

#include "objects/desktop/files/folder_walk.h"

constexpr uint32_t kNoAttributes = 0xFFFFFFFF;
constexpr uint32_t kFolderAttribute = 0x10;

enum FileTimeKind { FILE_TIME_CREATED, FILE_TIME_ACCESSED, FILE_TIME_MODIFIED };

// The system's own folders.
FolderSystem& SystemFolders();

// The canonical full path of `given` without its trailing backslash (see
// CanonicalizePath); false when it does not fit the path buffer.
bool FullCanonicalPath(const std::string& given, std::string* path);

uint32_t PathAttributes(const std::string& path);  // kNoAttributes when the path does not exist
bool SetPathAttributes(const std::string& path, uint32_t attributes);
bool CreateFolderAt(const std::string& path);

// Times in 100-nanosecond ticks since 1601. The path is opened without
// sharing, so a file held open elsewhere fails.
bool ReadPathTime(const std::string& path, bool is_folder, FileTimeKind kind, uint64_t* ticks);
bool WritePathTime(const std::string& path, bool is_folder, FileTimeKind kind, uint64_t ticks);
bool ReadFileSize(const std::string& path, uint64_t* size);
bool ShortPathOf(const std::string& path, std::string* short_path);

bool CopyFileTo(const std::string& from, const std::string& to);  // replaces an existing file
bool MovePath(const std::string& from, const std::string& to);
bool DeleteFileAt(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
