/*
 * Finds a base temp directory, creates a randomly named folder under it, reserves temp file names
 * and locates the running program through /proc. CreateTempFolder hands its result to
 * SetTempFolderPath. Failure shows as false, a null stream, an empty string or CKavBaseException,
 * depending on the function.
 */
#include "work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "file_system.h"
#include "player_exceptions.h"

static bool FromEnvironment(const char* name, size_t buffer_size, std::string& out)
{
    const char* value = std::getenv(name);
    // An unset, empty or too long value counts as absent and leaves out untouched; the >= keeps
    // room for a terminator within buffer_size.
    if (!value || !*value || std::strlen(value) >= buffer_size) return false;
    out = value;
    return true;
}

bool GetTempDirectory(std::string& folder, size_t buffer_size)
{
    return FromEnvironment("TMP", buffer_size, folder) || FromEnvironment("TEMP", buffer_size, folder) ||
           (std::string("/tmp").size() < buffer_size && (folder = "/tmp", true));
}

std::string NewGuidString()
{
    static std::random_device device;
    static std::mt19937_64 generator(device());
    uint64_t a = generator(), b = generator();
    char text[40];
    // Prints all 128 bits: a gives 8, 4 and 4 digits, b gives 4 and 12. With dashes and braces
    // that makes 38 characters plus the terminator.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

void CreateTempFolder()
{
    std::string base;
    if (!GetTempDirectory(base)) {
        SetTempFolderPath(std::string());
        throw CKavBaseException();
    }
    std::string folder = EnsureTrailingSeparator(base) + NewGuidString();
    // mkdir fails on an existing name, so success means a new folder, open only to its owner.
    if (mkdir(folder.c_str(), 0700) != 0) {
        SetTempFolderPath(std::string());
        throw CKavBaseException();
    }
    SetTempFolderPath(folder + kPathSeparator);
}

bool MakeUniqueTempName(std::string& name, const char* pattern)
{
    std::string folder;
    if (!GetTempDirectory(folder)) return false;
    folder = EnsureTrailingSeparator(folder);
    unsigned ticks = static_cast<unsigned>(std::clock());
    for (int i = 0; i < 0xFFFF; ++i) {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, pattern, folder.c_str(), ticks, i);
        if (std::FILE* f = CreateFileExclusive(buffer)) {
            std::fclose(f);
            // The empty file stays on disk, which is what reserves the name.
            name = buffer;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::FILE* OpenTempFile() { return std::tmpfile(); }

std::string OwnExecutablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::string GetExeFolder()
{
    std::string path = OwnExecutablePath();
    if (path.empty()) throw CKavBaseException();
    // Keeps the slash: "/opt/player/bin" gives "/opt/player/".
    return path.substr(0, path.find_last_of('/') + 1);
}
