/*
 * Fetches the system folder paths through one helper that checks the length, and hands shell item
 * lists back to the shell's allocator.
 */
#include "objects/desktop/system_folders_win32.h"

namespace {

bool read_folder(UINT (WINAPI* reader)(LPSTR, UINT), std::string* path)
{
    char buffer[MAX_PATH] = "";
    UINT length = reader(buffer, MAX_PATH);
    // When the buffer is too short these calls return the size they need, so a length of MAX_PATH
    // or more means no path was delivered.
    if (length == 0 || length >= MAX_PATH) return false;
    path->assign(buffer, length);
    return true;
}

}  // namespace

bool ReadWindowsFolder(std::string* path) { return read_folder(GetWindowsDirectoryA, path); }
bool ReadSystemFolder(std::string* path) { return read_folder(GetSystemDirectoryA, path); }

void FreeItemList(LPITEMIDLIST list)
{
    IMalloc* allocator = nullptr;
    if (list && SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(list);
        allocator->Release();
    }
}
