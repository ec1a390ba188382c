#include "file_system.h"
#include "file_handle_win32.h"

#include <windows.h>

#include <io.h>

static DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool FileExists(const std::string& path)
{
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path)
{
    DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool MakeDirectory(const std::string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) || (GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path));
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::FILE* CreateFileExclusive(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return StreamFromHandle(h);
}

std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool SeekFile(std::FILE* file, uint64_t position)
{
    return _fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
}

bool FileSize(std::FILE* file, uint64_t& size)
{
    __int64 n = _filelengthi64(_fileno(file));
    if (n < 0) return false;
    size = static_cast<uint64_t>(n);
    return true;
}

void DeleteFolderTree(const std::string& path)
{
    if (path.empty() || !IsDirectory(path)) return;
    if (Attributes(path) & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::string bare = path;
        while (bare.size() > 1 && (bare.back() == '\\' || bare.back() == '/')) bare.pop_back();
        RemoveDirectoryA(bare.c_str());
        return;
    }
    std::string folder = EnsureTrailingSeparator(path);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (lstrcmpiA(name.c_str(), ".") == 0 || lstrcmpiA(name.c_str(), "..") == 0) continue;
            std::string full = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(full.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A junction or directory link is removed as a link; the
                // folder it points to is never entered.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteFolderTree(full);
                RemoveDirectoryA(full.c_str());
            } else {
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::string bare = folder.substr(0, folder.size() - 1);
    RemoveDirectoryA(bare.c_str());
}
