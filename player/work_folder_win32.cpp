/*
 * Does the temp folder, temp file and program path work through the Windows API. The base
 * directory comes from TMP, then TEMP, then the Windows directory, and the other temp functions
 * build their paths on it. CreateTempFolder records the new folder through SetTempFolderPath, with
 * a trailing backslash so that a file name can be appended directly.
 */
#include "work_folder.h"

#include <windows.h>
#include <objbase.h>


#include <cstring>

#include "file_system.h"
#include "file_handle_win32.h"
#include "player_exceptions.h"
#include "player_paths.h"

static bool FromEnvironment(const char* name, size_t buffer_size, std::string& out)
{
    char buffer[MAX_PATH + 1];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // For a value that does not fit, the call returns the size it needs, not a length, so n >=
    // sizeof buffer means buffer holds nothing usable.
    if (n == 0 || n >= sizeof buffer || n >= buffer_size) return false;
    out.assign(buffer, n);
    return true;
}

bool GetTempDirectory(std::string& folder, size_t buffer_size)
{
    if (FromEnvironment("TMP", buffer_size, folder) || FromEnvironment("TEMP", buffer_size, folder)) return true;
    char buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer || n >= buffer_size) return false;
    folder.assign(buffer, n);
    return true;
}

std::string NewGuidString()
{
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return std::string();
    wchar_t wide[40];
    if (StringFromGUID2(guid, wide, 40) == 0) return std::string();
    char text[40];
    // GUID text is plain ASCII, 38 characters and a terminator, so narrowing each character loses
    // nothing.
    for (int i = 0; i < 39; ++i) text[i] = static_cast<char>(wide[i]);
    text[39] = '\0';
    return text;
}

void CreateTempFolder()
{
    std::string base;
    if (!GetTempDirectory(base)) {
        // Cleared before the throw so that no earlier folder stays on record.
        SetTempFolderPath(std::string());
        throw CKavBaseException();
    }
    std::string folder = EnsureTrailingBackslash(base) + NewGuidString();
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        SetTempFolderPath(std::string());
        throw CKavBaseException();
    }
    SetTempFolderPath(folder + "\\");
}

bool MakeUniqueTempName(std::string& name, const char* pattern)
{
    std::string folder;
    if (!GetTempDirectory(folder)) return false;
    if (folder.back() != '\\') folder.push_back('\\');
    unsigned ticks = GetTickCount();
    for (int i = 0; i < 0xFFFF; ++i) {
        char buffer[1024];
        // pattern must take a string, an unsigned and an int, in that order. ticks stays fixed
        // through the loop; only i changes the name.
        std::snprintf(buffer, sizeof buffer, pattern, folder.c_str(), ticks, i);
        if (std::FILE* f = CreateFileExclusive(buffer)) {
            std::fclose(f);
            name = buffer;
            return true;
        }
        DWORD error = GetLastError();
        // Only a name already taken is worth another try; other errors end the search at once.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

std::FILE* OpenTempFile()
{
    std::string folder;
    if (!GetTempDirectory(folder)) return nullptr;
    // A nonzero number makes GetTempFileNameA only build a name, without creating the file. It
    // uses the low 16 bits, hence the limit of 0xFFFF.
    for (UINT unique = 1; unique != 0 && unique < 0x10000; ++unique) {
        char name[MAX_PATH];
        if (GetTempFileNameA(folder.c_str(), "~tv", unique, name) == 0) return nullptr;
        // Created exclusively and deleted by the system when closed.
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        return StreamFromHandle(h);
    }
    return nullptr;
}

std::string OwnExecutablePath()
{
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH - 1);
    // A path cut to fit returns the full size passed in, so that length is treated as failure.
    if (n == 0 || n >= MAX_PATH - 1) return std::string();
    return std::string(buffer, n);
}

std::string GetExeFolder()
{
    std::string path = OwnExecutablePath();
    if (path.empty()) throw CKavBaseException();
    return EnsureTrailingBackslash(GetPathFolder(path));
}
