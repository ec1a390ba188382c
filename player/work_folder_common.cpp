/*
 * Keeps the process-wide temp folder path and fills caller buffers with unique temp file names.
 */
#include "work_folder.h"

#include <cstring>

#include "file_system.h"

static std::string& TempFolder()
{
    static std::string folder;
    return folder;
}

std::string GetTempFolderPath() { return TempFolder(); }
void SetTempFolderPath(const std::string& path) { TempFolder() = path; }

void RemoveTempFolder()
{
    DeleteFolderTree(TempFolder());
    TempFolder().clear();
}

bool MakeTempFileName(char* buffer, const char* pattern)
{
    std::string name;
    if (!MakeUniqueTempName(name, pattern)) return false;
    // buffer must hold at least 260 bytes, the last one for the terminator that strncpy may leave
    // out.
    std::strncpy(buffer, name.c_str(), 259);
    buffer[259] = '\0';
    return true;
}
