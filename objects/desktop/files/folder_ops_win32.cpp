/*
 * Carries out the file system work for Folder and File instances through the ANSI Windows calls.
 * SystemFolders supplies the enumeration that the portable tree walks run on, and
 * FullCanonicalPath feeds stored names to the portable path rules. The other functions wrap a
 * system call or two and report failure as false, or as kNoAttributes for attributes. Handles are
 * opened and closed within a single function, so nothing stays open between calls.
 */
#include "objects/desktop/files/folder_ops.h"

#include <windows.h>

#include "objects/desktop/files/folder_paths.h"

// Script code tests these constants directly, so a mismatch must stop the build.
static_assert(kNoAttributes == INVALID_FILE_ATTRIBUTES && kFolderAttribute == FILE_ATTRIBUTE_DIRECTORY,
              "the attribute values scripts see are the system's");

namespace {

// Holds no state: the search handle is local to Enumerate, which lets a visitor start a nested
// enumeration on the same object.
class SystemFolderSystem : public FolderSystem {
public:
    Listing Enumerate(const std::string& pattern, const std::function<bool(const FolderEntry&)>& visit) override
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // Finding no match is an empty but complete listing; other errors, such as denied
            // access, mean the folder could not be read.
            DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? Listing::Complete
                                                                                  : Listing::Unreadable;
        }
        Listing listing = Listing::Complete;
        do {
            // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
            FolderEntry entry{found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                              ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow};
            if (!visit(entry)) {
                listing = Listing::Stopped;
                break;
            }
        } while (FindNextFileA(search, &found));
        // FindNextFileA returns zero both at the end and on failure, and only the last error tells
        // them apart. It must be read before FindClose, which may change it. A stopped listing
        // skips the test, as its last call succeeded.
        if (listing == Listing::Complete && GetLastError() != ERROR_NO_MORE_FILES) listing = Listing::Unreadable;
        FindClose(search);
        return listing;
    }

    bool IsFolder(const std::string& path) override
    {
        DWORD attributes = GetFileAttributesA(path.c_str());
        // The invalid value has the folder bit set too, so it has to be ruled out first.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool CreateFolder(const std::string& path) override { return CreateFolderAt(path); }

    bool CopyFileOver(const std::string& from, const std::string& to) override { return CopyFileTo(from, to); }
};

// Searching for an exact path yields the entry's name as the file system keeps it. The path must
// not hold wildcards; CanonicalizePath sees to that for its last component.
bool stored_name(const std::string& path, std::string* name)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    *name = found.cFileName;
    return true;
}

// The path opened for its times or size: no sharing, folders through
// backup semantics.
HANDLE open_path(const std::string& path, bool is_folder, DWORD access)
{
    // CreateFileA opens a folder only with the backup flag.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (is_folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    return CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

FolderSystem& SystemFolders()
{
    // Built on first use and shared by all callers.
    static SystemFolderSystem system;
    return system;
}

bool FullCanonicalPath(const std::string& given, std::string* path)
{
    char full[kFolderPathCapacity];
    char* name_part = nullptr;
    DWORD n = GetFullPathNameA(given.c_str(), sizeof full, full, &name_part);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed. A path of 259 characters still passes, and 260 or more means it did not fit.
    if (n == 0 || n >= sizeof full) return false;
    std::string canonical;
    if (!CanonicalizePath(std::string(full, n), stored_name, &canonical)) return false;
    *path = WithoutTrailingBackslash(canonical);
    return true;
}

uint32_t PathAttributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool SetPathAttributes(const std::string& path, uint32_t attributes)
{
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool CreateFolderAt(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

static FILETIME to_filetime(uint64_t ticks)
{
    FILETIME time;
    // The cast keeps the low 32 bits; the shift below supplies the upper half.
    time.dwLowDateTime = (DWORD)ticks;
    time.dwHighDateTime = (DWORD)(ticks >> 32);
    return time;
}

bool ReadPathTime(const std::string& path, bool is_folder, FileTimeKind kind, uint64_t* ticks)
{
    HANDLE file = open_path(path, is_folder, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Indexed by FileTimeKind, so the array needs one slot for each kind.
    FILETIME times[3];
    bool ok = GetFileTime(file, &times[FILE_TIME_CREATED], &times[FILE_TIME_ACCESSED], &times[FILE_TIME_MODIFIED]);
    CloseHandle(file);
    if (!ok) return false;
    *ticks = ((uint64_t)times[kind].dwHighDateTime << 32) | times[kind].dwLowDateTime;
    return true;
}

bool WritePathTime(const std::string& path, bool is_folder, FileTimeKind kind, uint64_t ticks)
{
    HANDLE file = open_path(path, is_folder, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME time = to_filetime(ticks);
    // Only the one time given changes.
    bool ok = SetFileTime(file, kind == FILE_TIME_CREATED ? &time : nullptr,
                          kind == FILE_TIME_ACCESSED ? &time : nullptr, kind == FILE_TIME_MODIFIED ? &time : nullptr);
    CloseHandle(file);
    return ok;
}

bool ReadFileSize(const std::string& path, uint64_t* size)
{
    HANDLE file = open_path(path, false, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // INVALID_FILE_SIZE is also the low half of a real size, such as 4294967295 bytes, so the last
    // error decides. It is read before CloseHandle can change it.
    bool ok = low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR;
    CloseHandle(file);
    if (ok) *size = ((uint64_t)high << 32) | low;
    return ok;
}

bool ShortPathOf(const std::string& path, std::string* short_path)
{
    char buffer[kFolderPathCapacity];
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    // Same convention as GetFullPathNameA: a count of the buffer size or more means nothing usable
    // was written.
    if (n == 0 || n >= sizeof buffer) return false;
    short_path->assign(buffer, n);
    return true;
}

bool CopyFileTo(const std::string& from, const std::string& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

// Fails when the target already exists, whereas CopyFileTo replaces it.
bool MovePath(const std::string& from, const std::string& to) { return MoveFileA(from.c_str(), to.c_str()) != 0; }

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }
