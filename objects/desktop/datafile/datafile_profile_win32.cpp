/*
 * Reads and writes INI files through the Windows profile calls. These show a buffer that is too
 * small only by how far they filled it, so both readers retry with a larger one until the answer
 * fits.
 */
#include "objects/desktop/datafile/datafile_profile_win32.h"

#include <windows.h>

namespace {

const DWORD kValueStep = 256;
const DWORD kNamesStep = 1024;

}  // namespace

void Win32DataFileProfile::write(const std::string& section, const char* key, const std::string& value)
{
    // A null key makes this call remove the whole section.
    WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file_.c_str());
}

std::string Win32DataFileProfile::read(const std::string& section, const char* key, const char* fallback)
{
    // A text cut short fills the buffer to one unit below its size.
    std::string buffer;
    // With 256 units a length of 255 may be a cut text, so 512 is tried next; a text of exactly
    // 255 units just costs one more round.
    for (DWORD size = kValueStep;; size += kValueStep) {
        buffer.resize(size);
        DWORD length = GetPrivateProfileStringA(section.c_str(), key, fallback, &buffer[0], size, file_.c_str());
        if (length < size - 1) {
            buffer.resize(length);
            return buffer;
        }
    }
}

std::vector<std::string> Win32DataFileProfile::section_names()
{
    // A list cut short fills the buffer to two units below its size.
    std::string buffer;
    DWORD length = 0;
    for (DWORD size = kNamesStep;; size += kNamesStep) {
        buffer.resize(size);
        length = GetPrivateProfileSectionNamesA(&buffer[0], size, file_.c_str());
        if (length < size - 2) break;
    }
    std::vector<std::string> names;
    // The names lie end to end, each closed by a NUL: for A and B the first ends at 1 and the
    // second starts at 2.
    for (size_t start = 0; start < length;) {
        size_t end = buffer.find('\0', start);
        if (end == std::string::npos || end > length) end = length;
        if (end > start) names.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

void Win32DataFileProfile::flush()
{
    // With section, key and value all null the call only flushes the cached file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str());
}

std::string datafile_profile_path(const std::string& name)
{
    // The profile calls look for a bare name in the Windows folder, so it is tied to the current
    // folder; a name with a folder or drive stays as it is.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return name;
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    // A length of MAX_PATH or more means the path did not fit, and the relative form still avoids
    // the Windows folder.
    if (length == 0 || length >= MAX_PATH) return ".\\" + name;
    return std::string(full, length);
}
